#pragma once

#include "platform/files/system_result.h"

#include <QString>

// The recording's call file, held open for reading by the program while the recorder writes it:
// a calls folder removed under a running recording takes the file's name with it, but not its
// audio, which stays reachable through this descriptor until the program lets go.
class HeldCall
{
public:
    HeldCall() = default;
    ~HeldCall();
    HeldCall(const HeldCall &) = delete;
    HeldCall &operator=(const HeldCall &) = delete;

    // Holds the file at path, letting go of any held before; a file that cannot be opened is
    // logged and not held.
    void hold(const QString &path);
    void release();
    bool held() const { return m_fd >= 0; }

    // Copies what the held file holds to a new file `name` in `folder` (made 0750 when
    // missing): its path, or empty when there is nothing held or the copy failed (logged with
    // the system's reason; a part copied is removed again).
    QString saveTo(const QString &folder, const QString &name) const;

private:
    // Copies the held file to out from its start, flushed: done, or why not.
    files::SystemDone copyTo(int out) const;

    int m_fd = -1;
};
