# The secondary dialogs, the summary with its pie gauges, the transfer dialog,
# the archive browser, what the dialogs share, and the fonts every window
# uses.
set(TAVIK_UI_DIALOG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/dialog_parts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fonts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pie_gauge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tfpods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tfpodaj.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tfport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tfinfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tfczek.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tfarch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tfadres.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reach_addresses.cpp
)
