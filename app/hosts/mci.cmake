# The media player control MCI1, over the media player of platform/player.
target_sources(ondavox_app PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/player_mode.h
    ${CMAKE_CURRENT_LIST_DIR}/mci1.h
    ${CMAKE_CURRENT_LIST_DIR}/mci1.cpp
)
