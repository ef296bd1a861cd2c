# The call grid G1: its row model and its table view.
target_sources(ondavox_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/g1.h
    ${CMAKE_CURRENT_LIST_DIR}/g1.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_row_model.h
    ${CMAKE_CURRENT_LIST_DIR}/grid_row_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/grid_view.h
    ${CMAKE_CURRENT_LIST_DIR}/grid_view.cpp
)
