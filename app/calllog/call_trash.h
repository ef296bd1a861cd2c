#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class KeepMarks;

// The trash of the calls folder: a deleted call goes to "Trash" inside the calls folder, into a
// folder named for the day it went there ("Trash/2027-01-05"), and can be put back until the
// trash is emptied of the days older than it keeps. The day is the trashing studio's own date,
// kept in the path, so that emptying goes by no file time, which a share sets by its server's
// clock or not at all for a rename. Outside the listing (a folder, not a ".wav" file), the trash
// takes nothing from the list.

// The trash's folder inside callsFolder.
QString trashFolder(const QString &callsFolder);

// Moves the call file name from callsFolder to the trash's folder of `today`, never over a
// file there. 0 when moved, otherwise the errno value that says why not: EBUSY for a call file
// a recorder is writing, EEXIST for a call of that name trashed the same day, EISDIR for a
// folder, EINVAL for a name that is not a plain file name.
int moveCallToTrash(const QString &callsFolder, const QString &name, QDate today);

// A call in the trash.
struct TrashedCall
{
    QString name;
    QDate trashed;

    bool operator==(const TrashedCall &) const = default;
};

// The calls in the trash, the ones trashed last first, and by name within a day.
std::vector<TrashedCall> trashedCalls(const QString &callsFolder);

// Puts a trashed call back in callsFolder under its name, never over a call there: 0 when
// put back, otherwise the errno value that says why not (EEXIST when a call of that name is in
// the folder).
int restoreCallFromTrash(const QString &callsFolder, const TrashedCall &call);

// What emptying the trash did.
struct TrashPurge
{
    int removed = 0;
    // Held back: a recorder still writes the file, or another studio lists it as being
    // recorded; they stay until a later emptying.
    int held = 0;
    // Could not be removed, each warned of.
    int failed = 0;
};

// Whether another studio lists the call of a name as being recorded (callBeingRecorded()).
using RecordedElsewhere = std::function<bool(const QString &name)>;

// Removes for good the calls trashed keepDays or more days before `today` (all of them for 0),
// and their days' folders once empty. Never one a recorder still writes (its lock went with
// the file into the trash), nor one recordedElsewhere names.
TrashPurge purgeTrash(const QString &callsFolder, int keepDays, QDate today,
                      const RecordedElsewhere &recordedElsewhere);

// Moves to the trash the calls among `names` whose stamp is afterDays days or more before
// `now`, but for the kept ones and those not yet under their final name. Gives the names
// moved.
QStringList ageOutCalls(const QString &callsFolder, const QStringList &names, int afterDays,
                        const QDateTime &now, const KeepMarks &marks);
