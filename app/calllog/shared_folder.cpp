/*
 * Answers whether a calls folder is shared, whether a call in it is being recorded, and what
 * prevents recording there. The functions keep no state of their own. Problems come back as text
 * for the operator, and system errors are logged as well.
 */
#include "app/calllog/shared_folder.h"

#include "app/calllog/call_file_in_use.h"
#include "app/calllog/call_file_name.h"
#include "app/calllog/lease_watch.h"
#include "app/log_categories.h"
#include "platform/files/shared_file_system.h"
#include "platform/files/system_result.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool isSharedFileSystem(const QString &folder)
{
    // No answer about the file system counts as not shared.
    return files::onSharedFileSystem(folder).value_or(false);
}

bool callBeingRecorded(const QString &folder, const QString &name, LeaseWatch *leases)
{
    // A final name settles the question before any file or lease is looked at.
    if (hasFinalName(name))
        return false;
    if (callFileInUse(QFile::encodeName(folder) + '/' + name.toUtf8()))
        return true;
    // With null for `leases`, the check of the file above decides alone.
    return leases && leases->live(name);
}

std::optional<QString> callsFolderProblem(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info;
    const QString shown = QStringLiteral("The calls folder %1 ").arg(folder);
    const QString after = QStringLiteral(" Calls cannot be recorded until it is; the list shows "
                                         "the calls that can be read.");
    if (::stat(path.constData(), &info) != 0) {
        // Taken first, before the logging below can change errno.
        const files::SystemError error = files::SystemError::last();
        qCWarning(lcCallLog) << "the calls folder" << folder << "cannot be reached:" << error;
        return shown +
               QStringLiteral("cannot be reached (%1). Is the share mounted?").arg(error.reason()) +
               after;
    }
    if (!S_ISDIR(info.st_mode))
        return shown + QStringLiteral("is not a folder.") + after;
    // Asked of the system, so a read-only mount counts as well as the folder's mode.
    if (::access(path.constData(), W_OK | X_OK) != 0) {
        // Making a file in a folder takes both write and search permission, so lacking either one
        // ends here.
        const files::SystemError error = files::SystemError::last();
        qCWarning(lcCallLog) << "the calls folder" << folder << "cannot be written:" << error;
        return shown + QStringLiteral("cannot be written (%1).").arg(error.reason()) + after;
    }
    return std::nullopt;
}
