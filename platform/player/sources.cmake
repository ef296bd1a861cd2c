# target_sources(ondavox_platform PRIVATE player/...)
