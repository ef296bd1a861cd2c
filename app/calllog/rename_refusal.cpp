#include "app/calllog/rename_refusal.h"

#include <cerrno>
#include <cstring>

QString separatorInDescription()
{
    // They end the description and the stamp in the call's name: the next load would cut the
    // description short and lose the call's date and length.
    return QStringLiteral("A description cannot contain \"»\" or \"µ\".");
}

QString slashInDescription()
{
    return QStringLiteral("A description cannot contain \"/\".");
}

QString renameFailureReason(int error)
{
    switch (error) {
    case EEXIST:
        // The name's tail is the call's stamp and length, so only a call of the same time and
        // length can hold the name already.
        return QStringLiteral(
            "Another call from the same time, of the same length, has this description already.");
    case EBUSY:
        return QStringLiteral(
            "The call is being recorded; it can be renamed once the recording has stopped.");
    case EAGAIN:
        return QStringLiteral("Another studio is renaming a call in the calls folder just now; "
                              "try again in a moment.");
    case ENOENT:
        return QStringLiteral("The call's file is no longer in the calls folder.");
    default:
        return QStringLiteral("The file system refuses this description: ") +
               QString::fromLocal8Bit(std::strerror(error)) + u'.';
    }
}

CallLogMessage renameRefusal(const QString &reason)
{
    return CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"),
                          reason + QStringLiteral(" The old description is kept."), QMessageBox::Ok,
                          QMessageBox::Ok};
}
