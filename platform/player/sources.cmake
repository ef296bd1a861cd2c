# The media player: its logic, the file reading it shares, and its two outputs.
target_sources(ondavox_platform PRIVATE
    player/player_log.h
    player/player_log.cpp
    player/wave_layout.h
    player/wave_layout.cpp
    player/sound_file.h
    player/sound_file.cpp
    player/timed_open.h
    player/timed_open.cpp
    player/file_reader.h
    player/file_reader.cpp
    player/player_backend.h
    player/player_backend.cpp
    player/pulse_player_backend.cpp
    player/simulated_player_backend.h
    player/simulated_player_backend.cpp
    player/media_player.h
    player/media_player.cpp
)
target_link_libraries(ondavox_platform PRIVATE PkgConfig::SNDFILE)
