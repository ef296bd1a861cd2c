#pragma once

#include "app/calllog/call_log_message.h"

#include <QString>

// The operator's edit of a description that renamed nothing is answered with why, in the
// program's own message box, and the old description stays.

// The reasons a description is refused before the file system is asked.
QString separatorInDescription();
QString slashInDescription();
// The reason for a rename the file system refused with errno `error`.
QString renameFailureReason(int error);
// The message for a refused edit: the reason, then that the old description is kept; titled
// "Ondavox", a warning, answered with OK.
CallLogMessage renameRefusal(const QString &reason);
