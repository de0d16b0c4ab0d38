# The main window TForma with its picture control and colour bars. The fonts
# it uses are built with the dialogs.
set(TAVIK_UI_WINDOW_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tforma.cpp
  ${CMAKE_CURRENT_LIST_DIR}/board_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shape_bar.cpp
)
