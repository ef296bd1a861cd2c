target_sources(ondavox_platform PRIVATE
    mmtime/mm_time.h
    mmtime/mm_time.cpp
)
