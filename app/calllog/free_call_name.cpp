#include "app/calllog/free_call_name.h"

#include "app/calllog/call_file_name.h"
#include "app/calllog/calls_folder.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

bool isTaken(const QString &folder, const QString &name)
{
    struct stat info;
    return ::lstat((QFile::encodeName(folder) + '/' + name.toUtf8()).constData(), &info) == 0;
}

} // namespace

QString freeCallStartName(const QString &folder, const QDateTime &start)
{
    // The folder holds finitely many names, so some second ahead is free.
    QDateTime at = start;
    QString name = CallStartName(at);
    while (isTaken(folder, name)) {
        at = at.addSecs(1);
        name = CallStartName(at);
    }
    return name;
}

std::optional<QString> giveCallFinalName(const QString &folder, const QString &startName,
                                         quint32 recordedMs)
{
    // The rename itself tells a taken name, so no other call can take it in between; and the
    // folder holds finitely many names, so some length ahead is free.
    for (quint32 ms = recordedMs;; ++ms) {
        const QString finalName = CallFinalName(startName, ms);
        if (renameCallFile(folder, startName, finalName))
            return finalName;
        if (errno != EEXIST)
            return std::nullopt;
    }
}
