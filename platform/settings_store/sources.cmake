# target_sources(ondavox_platform PRIVATE settings_store/...)
