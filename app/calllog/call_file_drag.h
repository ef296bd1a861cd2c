#pragma once

#include <QString>

#include <memory>

class QMimeData;

// What a call carries when it is dragged out of the list into a mail, an editor or a file
// manager: the call file as a file URL (text/uri-list), which file managers and mail programs
// attach or copy, and its full path as plain text, which editors and terminals insert.
std::unique_ptr<QMimeData> callFileMimeData(const QString &path);
