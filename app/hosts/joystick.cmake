# target_sources(ondavox_app PRIVATE ...) for this adapter
