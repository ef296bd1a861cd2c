# The PCM WAVE layout the recorder writes and the program repairs, and the RIFF chunk walk
# every reader of WAVE files goes through, and the compressed copies of a clip for a playout
# system.
target_sources(ondavox_platform PRIVATE
    wave/pcm_wave.h
    wave/pcm_wave.cpp
    wave/riff_chunks.h
    wave/riff_chunks.cpp
    wave/sound_encoder.h
    wave/sound_encoder.cpp
)
