# The PCM WAVE layout the recorder writes and the program repairs.
target_sources(ondavox_platform PRIVATE
    wave/pcm_wave.h
    wave/pcm_wave.cpp
)
