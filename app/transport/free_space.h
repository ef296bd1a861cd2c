#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The bytes a file in folder may still grow by, as the file system tells an ordinary user
// (statvfs: the blocks available to unprivileged users); none when it cannot be told, with the
// reason in the transport's debug log.
std::optional<quint64> freeBytes(const QString &folder);
