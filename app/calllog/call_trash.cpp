#include "app/calllog/call_trash.h"

#include "app/calllog/call_file_in_use.h"
#include "app/calllog/call_file_name.h"
#include "app/calllog/call_stamp.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/keep_marks.h"
#include "app/calllog/kept_selections.h"
#include "app/calllog/rename_lock.h"
#include "app/log_categories.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString DayFormat = QStringLiteral("yyyy-MM-dd");

QByteArray pathOf(const QString &folder, const QString &name)
{
    return QFile::encodeName(folder) + '/' + name.toUtf8();
}

int makeFolder(const QByteArray &path)
{
    // 0750, as the calls folder the program makes.
    return ::mkdir(path.constData(), 0750) == 0 || errno == EEXIST ? 0 : errno;
}

// Moves a file without ever replacing one: by the file system's no-replace rename, and where a
// share has none, under the calls folder's rename lock, which every studio that renames there
// takes, by a link and the old name removed, or, without links either, by a rename once the
// new name was found free.
int moveNoReplace(const QString &callsFolder, const QByteArray &from, const QByteArray &to)
{
    if (renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    const RenameLock lock(QFile::encodeName(callsFolder));
    if (!lock.held())
        return lock.error();
    if (::link(from.constData(), to.constData()) == 0) {
        if (::unlink(from.constData()) == 0)
            return 0;
        // Both names would stand for one call: the new one goes again.
        const int why = errno;
        ::unlink(to.constData());
        return why;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat info;
    if (::lstat(to.constData(), &info) == 0)
        return EEXIST;
    if (!lock.stillOwn())
        return EAGAIN;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

QString dayFolder(const QString &callsFolder, QDate day)
{
    return trashFolder(callsFolder) + u'/' + day.toString(DayFormat);
}

// The trash's day folders, by their day.
std::vector<QDate> trashDays(const QString &callsFolder)
{
    std::vector<QDate> days;
    const QStringList entries =
        QDir(trashFolder(callsFolder)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QDate day = QDate::fromString(entry, DayFormat);
        if (day.isValid())
            days.push_back(day);
    }
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

QStringList callsOfDay(const QString &callsFolder, QDate day)
{
    QStringList names;
    listCallFiles(dayFolder(callsFolder, day), [&](QStringView name) { names << name.toString(); });
    names.sort();
    return names;
}

} // namespace

QString trashFolder(const QString &callsFolder)
{
    return callsFolder + QStringLiteral("/Trash");
}

int moveCallToTrash(const QString &callsFolder, const QString &name, QDate today)
{
    if (!isPlainFileName(name))
        return EINVAL;
    const QByteArray from = pathOf(callsFolder, name);
    // Never a folder, as a deletion never removed one; a link goes itself.
    struct stat info;
    if (::lstat(from.constData(), &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (callFileInUse(from))
        return EBUSY;
    const QString day = dayFolder(callsFolder, today);
    if (const int error = makeFolder(QFile::encodeName(trashFolder(callsFolder))))
        return error;
    if (const int error = makeFolder(QFile::encodeName(day)))
        return error;
    return moveNoReplace(callsFolder, from, pathOf(day, name));
}

std::vector<TrashedCall> trashedCalls(const QString &callsFolder)
{
    std::vector<TrashedCall> calls;
    for (const QDate day : trashDays(callsFolder))
        for (const QString &name : callsOfDay(callsFolder, day))
            calls.push_back(TrashedCall{name, day});
    return calls;
}

int restoreCallFromTrash(const QString &callsFolder, const TrashedCall &call)
{
    if (!isPlainFileName(call.name) || !call.trashed.isValid())
        return EINVAL;
    const QString day = dayFolder(callsFolder, call.trashed);
    const int error =
        moveNoReplace(callsFolder, pathOf(day, call.name), pathOf(callsFolder, call.name));
    if (error == 0)
        // The day's folder goes with its last call; one that still holds others stays.
        ::rmdir(QFile::encodeName(day).constData());
    return error;
}

TrashPurge purgeTrash(const QString &callsFolder, int keepDays, QDate today,
                      const RecordedElsewhere &recordedElsewhere)
{
    TrashPurge purge;
    for (const QDate day : trashDays(callsFolder)) {
        if (day.daysTo(today) < keepDays)
            continue;
        const QString folder = dayFolder(callsFolder, day);
        for (const QString &name : callsOfDay(callsFolder, day)) {
            const QByteArray path = pathOf(folder, name);
            if (callFileInUse(path) || (recordedElsewhere && recordedElsewhere(name))) {
                qCDebug(lcCallLog) << "the trashed call" << name << "is being recorded; kept";
                ++purge.held;
                continue;
            }
            if (::unlink(path.constData()) == 0) {
                ++purge.removed;
                // The selection kept with the call goes with it now, in every studio.
                if (const files::SystemDone forgot = KeptSelections(callsFolder).remove(name);
                    !forgot)
                    qCWarning(lcCallLog) << "the selection kept with" << name
                                         << "cannot be dropped:" << forgot.error();
            } else {
                qCWarning(lcCallLog) << "the trashed call" << name
                                     << "could not be removed:" << std::strerror(errno);
                ++purge.failed;
            }
        }
        // Left where it still holds a call.
        ::rmdir(QFile::encodeName(folder).constData());
    }
    return purge;
}

QStringList ageOutCalls(const QString &callsFolder, const QStringList &names, int afterDays,
                        const QDateTime &now, const KeepMarks &marks)
{
    const QDateTime before = now.addDays(-afterDays);
    const quint64 cutOff =
        stampMoment(before.toString(QStringLiteral("yyMMddHHmmss")), now.date().year());
    QStringList moved;
    for (const QString &name : names) {
        if (!hasFinalName(name) || marks.isKept(name))
            continue;
        const quint64 moment =
            stampMoment(callNameStamp(name).value_or(QStringView()), now.date().year());
        // A name without a stamp has no age to go by.
        if (moment == 0 || moment > cutOff)
            continue;
        if (const int error = moveCallToTrash(callsFolder, name, now.date()))
            qCWarning(lcCallLog) << "the old call" << name
                                 << "could not go to the trash:" << std::strerror(error);
        else
            moved << name;
    }
    return moved;
}
