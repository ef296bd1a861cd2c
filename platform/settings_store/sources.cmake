target_sources(ondavox_platform PRIVATE
    settings_store/ini_text.h
    settings_store/ini_text.cpp
    settings_store/settings_store.h
    settings_store/settings_store.cpp
)
