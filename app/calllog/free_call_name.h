#pragma once

#include "platform/files/system_result.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class QDateTime;

// The two names the program gives a recording in the calls folder, each one that nothing in
// the folder has yet: the recorder is never pointed at a file that is there already, since it
// would write over it, and the finished call never stays under its start name, which tells
// neither its length nor that it is complete.

// A start name claimed for a recording: the empty file made under it, or why none could be.
struct ClaimedStartName
{
    QString name;
    // The system's reason when no name could be claimed; 0 when `name` holds one.
    int error = 0;
};

// Claims the start name for a recording begun at `start`, or for the first second after it
// that nobody holds, by making an empty file under it exclusively (O_CREAT | O_EXCL, which NFS,
// SMB and SFTP carry through to the server): of several programs, here or on other machines
// over one folder, claiming a name at once, exactly one gets it and the others go on a second.
// Where `spool` names a second folder, the name must be free there too and is made there as
// well: the file in `spool` is the one the recorder writes, the one in `folder` holds the name.
ClaimedStartName claimCallStartName(const QString &folder, const QDateTime &start,
                                    const QString &spool = QString());

// Renames the recording under startName in folder to its final name for recordedMs, or for one
// millisecond more as long as that name is taken: the name it was given, or why the file system
// refused for another reason; the call then keeps its start name.
files::SystemResult<QString> nameFinishedCall(const QString &folder, const QString &startName,
                                              quint32 recordedMs);
// nameFinishedCall() for a caller that reads errno at once: none, with errno set, where refused.
std::optional<QString> giveCallFinalName(const QString &folder, const QString &startName,
                                         quint32 recordedMs);

// Lets go of the start name a recording into a spool held in the shared folder, where the
// recording was cut off (a crash, a kill) before it could: the empty file under startName and
// its lease are removed, but only while the lease is gone, or names a process of this machine
// that has ended, or this very process (whose recording ended while the share was away), so a
// name another studio holds now is never taken from it. True when the name is free afterwards.
bool letGoOfLeftStartName(const QString &folder, const QString &startName);
