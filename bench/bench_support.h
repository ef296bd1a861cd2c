#pragma once

#include "control/tapevine_ctrl.h"

#include <QString>

#include <cstdint>

class QTemporaryDir;

namespace bench {

// The folder every benchmark writes its files in: ONDAVOX_BENCH_DIR when set, else a fresh
// temporary folder, removed at exit. The engine and its reference write in the same folder,
// so both meet the same filesystem.
QString workDir();

// Sets the control's format to PCM at the given rate, width and channel count, with buffers of
// bufferBytes.
void setFormat(CTapevineCtrl &ctrl, int rate, int bits, int channels, std::int32_t bufferBytes);

// The process's resident set, from /proc/self/status, in bytes; -1 when it cannot be read.
std::int64_t residentBytes();
// The process's peak resident set (VmHWM), in bytes; -1 when it cannot be read.
std::int64_t peakResidentBytes();

// Writes the whole block to fd, as the writer does; aborts the benchmark run on failure.
void writeAll(int fd, const char *data, std::size_t count);

// The Google Benchmark main with a Qt application around it.
int benchMain(int argc, char **argv);

} // namespace bench
