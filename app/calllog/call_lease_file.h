#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

class QDateTime;

// The lease by which a studio recording a call over a shared calls folder tells the others that
// the call is being recorded. A file lock taken on a network file system does not reach the
// other machines, and a file's time is set by the server's clock or the writer's, never the
// reader's, so neither can tell them. The lease is a small file beside the call that its
// recorder rewrites every few seconds with a count that goes up each time; another studio
// watches its content change on its own monotonic clock (LeaseWatch).

// The lease file of the call under startName: "." + startName + ".live", so the lease of
// "NEW » 960717143005 .wav" is ".NEW » 960717143005 .wav.live". Hidden and not ending in ".wav":
// neither the call listing nor the folder's watcher takes it for a call.
QString callLeaseName(const QString &startName);

// The text of a lease, one "key value" line each:
//   host    the recorder's host name
//   process its process id
//   start   when the lease began, UTC, ISO 8601 to the millisecond
//   count   20 digits, one more at every rewrite
// The count makes every rewrite change the content, which is what an observer goes by. Its
// fixed width keeps the file one size from rewrite to rewrite, so a reader whose file system
// keeps the size it last saw for a while still reads it whole.
QByteArray callLeaseText(const QByteArray &host, qint64 process, const QDateTime &start,
                         quint64 count);

// Whether a lease's text names a process of host `thisHost` that has ended: its recorder
// crashed or was killed and will never rewrite it, nor end it. A process of another host, or
// one that still runs (or whose id another process has taken since), has not.
bool leaseHolderEnded(QByteArrayView text, const QByteArray &thisHost);

// Whether a lease's text names process `process` of host `host`.
bool leaseHeldBy(QByteArrayView text, const QByteArray &host, qint64 process);

// What reading a lease file found.
struct LeaseRead
{
    enum class Found {
        // Nothing at the name that could be a lease: no file, or a link, a folder or anything
        // else that is no regular file, which no recorder writes.
        Absent,
        Text,
        // A lease is there but cannot be read; error says why.
        Unreadable,
    };
    Found found = Found::Absent;
    QByteArray text;
    int error = 0;
};

// Reads the first bytes of the lease at path (a lease is far smaller): never through a link at
// the last name, and never waiting on a named pipe.
LeaseRead readLeaseFile(const QByteArray &path);
