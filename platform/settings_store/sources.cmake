target_sources(ondavox_platform PRIVATE
    settings_store/settings_store.h
    settings_store/settings_store.cpp
)
