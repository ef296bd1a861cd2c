# The text form and the file handling shared by the two per-user stores.
target_sources(ondavox_platform PRIVATE
    ini/ini_text.h
    ini/ini_text.cpp
    ini/line_index.h
    ini/store_file.h
    ini/store_file.cpp
)
