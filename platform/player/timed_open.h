#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// Opening a sound file away from the calling thread, for no longer than a deadline: a file on a
// disk that stopped answering, or one that sends a reader round in circles, costs the caller
// the deadline and not its life. The player opens every file so, on the GUI thread.
namespace player {

class SoundFile;

// How a file is opened: SoundFile::open, or what a test puts in its place.
using FileOpener = std::function<std::unique_ptr<SoundFile>(const QString &path, QString *error)>;

// Long enough for a header on a loaded machine's disk, short enough that the window is not
// seen to freeze for long.
constexpr std::chrono::milliseconds OpenDeadline{1000};

// Opens path with opener on a thread of its own and waits for it until the deadline. An open
// that has not finished by then is refused, with the reason in *error and on the log, and left
// to finish on its thread at the lowest priority, closing what it opens; while it still hangs,
// the same path is refused at once rather than tried again.
std::unique_ptr<SoundFile> openWithin(const QString &path, std::chrono::milliseconds deadline,
                                      QString *error, const FileOpener &opener = {});

} // namespace player
