target_sources(ondavox_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/joystk1.h
    ${CMAKE_CURRENT_LIST_DIR}/joystk1.cpp
)
