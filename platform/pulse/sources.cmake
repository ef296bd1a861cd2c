# Connecting to the sound server with a deadline: shared by the capture driver and the player.
target_sources(ondavox_platform PRIVATE
    pulse/pulse_connection.h
    pulse/pulse_connection.cpp
)
