target_sources(ondavox_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/hosts.h
    ${CMAKE_CURRENT_LIST_DIR}/recorder.h
    ${CMAKE_CURRENT_LIST_DIR}/recorder.cpp
)
