#include "app/transport/start_refusal.h"

#include "app/transport/free_space.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// The recorder's text for a device that does not open.
constexpr QLatin1StringView deviceNotOpened("The input device could not be opened.");

// What a control error's description says beyond the error's own text; empty when nothing.
QString causeAfter(const QString &description, QLatin1StringView text)
{
    return description.startsWith(text) ? description.mid(text.size()).trimmed() : QString();
}

QString whyNot(const StartFailure &f, const QString &folder)
{
    if (!f.recorder)
        return QStringLiteral("Ondavox has no recorder: libtapevine.so could not be loaded "
                              "from the program folder.");
    const QString shown = QDir::toNativeSeparators(folder);
    if (!f.spoolProblem.isEmpty())
        return QStringLiteral("Calls for the shared calls folder %1 are recorded on this "
                              "studio's disk first, and that place cannot be made: %2")
            .arg(shown, f.spoolProblem);
    switch (f.claimError) {
    case 0:
        break;
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("The calls folder %1 does not exist.").arg(shown);
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("There is no room left on the disk of the calls folder %1.")
            .arg(shown);
    case EROFS:
    case EACCES:
    case EPERM:
        return QStringLiteral("The calls folder %1 is read-only.").arg(shown);
    default:
        return QStringLiteral("The call file could not be created in the calls folder %1 (%2).")
            .arg(shown, QString::fromLocal8Bit(std::strerror(f.claimError)));
    }
    if (f.error == controlError(1001)) {
        // The recorder follows its own text with the cause where it knows one; without it, the
        // likeliest is a sound server that is not there.
        const QString cause = causeAfter(f.description, deviceNotOpened);
        if (!cause.isEmpty())
            return QStringLiteral("The sound input could not be opened. ") + cause;
        return QStringLiteral("The sound input could not be opened. Is the sound server "
                              "running, and does it have an input?");
    }
    if (f.error == controlError(1002) || f.error == controlError(1003))
        return QStringLiteral("The sound input did not start: %1").arg(f.description);
    // The device ran, but the call file could not be made.
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("The calls folder %1 does not exist.").arg(shown);
    if (f.diskFull || freeBytes(folder) == 0u)
        return QStringLiteral("There is no room left on the disk of the calls folder %1.")
            .arg(shown);
    // Asked of the system, so a read-only mount counts as well as the folder's mode.
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QStringLiteral("The calls folder %1 is read-only.").arg(shown);
    return QStringLiteral("The call file could not be created in the calls folder %1.").arg(shown);
}

} // namespace

CallLogMessage startRefusal(const StartFailure &failure, const QString &callsFolder)
{
    return CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"),
                          QStringLiteral("The call cannot be recorded. ") +
                              whyNot(failure, callsFolder),
                          QMessageBox::Ok, QMessageBox::Ok};
}
