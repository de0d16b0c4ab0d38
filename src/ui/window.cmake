# The main window TForma with its picture control and colour bars (the fonts
# it uses are built with the dialogs), and the caret that stops blinking when
# the user leaves the windows alone.
set(TAVIK_UI_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tforma.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shape_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/caret_rest.cpp
)
