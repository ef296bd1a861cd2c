# A call's shape for the playback slider and its loudness, read off the GUI thread.
target_sources(ondavox_platform PRIVATE
    shape/shape_log.h
    shape/shape_log.cpp
    shape/call_shape.h
    shape/call_shape.cpp
    shape/loudness.h
    shape/loudness.cpp
    shape/call_reading.h
    shape/call_reading.cpp
)
target_link_libraries(ondavox_platform PRIVATE PkgConfig::EBUR128 PUBLIC Qt6::Concurrent)
# The shape's inner loop is the whole of its cost beyond reading the file: vectorised, it keeps
# drawing an hour's call near the cost of reading it.
set_source_files_properties(shape/call_shape.cpp PROPERTIES COMPILE_OPTIONS -O3)
