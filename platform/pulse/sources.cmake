# Connecting to the sound server with a deadline, the identity the program's streams carry, and
# the list of capture sources: shared by the capture driver, the player and the Options dialog.
target_sources(ondavox_platform PRIVATE
    pulse/pulse_connection.h
    pulse/pulse_connection.cpp
    pulse/stream_identity.h
    pulse/stream_identity.cpp
    pulse/capture_sources.h
    pulse/capture_sources.cpp
)
