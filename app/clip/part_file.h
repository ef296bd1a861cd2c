#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace clip {

// The system's text for an errno value.
QString systemReason(int error);

// A file written under a hidden part name is put on the disk and closed before it is given its
// name: only whole files are named. Where either fails, the part file is removed and the reason
// given, as "writing failed (…)"; fd is closed either way.
std::optional<QString> settlePartFile(int fd, const QByteArray &partPath);

// A part file given up (a failure or a stop): closed and removed, so nothing half written stays.
void dropPartFile(int fd, const QByteArray &partPath);

} // namespace clip
