#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where a studio keeps its calls for a calls folder on a network file system: a folder on its
// own disk that the recorder writes into, so a share that drops in the middle of a call loses
// nothing, and from which each finished call is published whole (call_publisher.h).
//
// The spools live in the folder "Spool" beside the settings store's file, one folder for each
// calls folder, named by a hash of the calls folder's cleaned absolute path: a call waits in the
// spool of the folder it was recorded for, and another calls folder chosen later never takes it.
// A spool folder holds call files only, under their start names while they record and under
// their final names while they wait, and one text file, "calls-folder.txt", naming the calls
// folder it is for, for whoever looks into the spool by hand.
class CallSpool
{
public:
    explicit CallSpool(const QString &callsFolder);

    const QString &callsFolder() const { return m_callsFolder; }
    const QString &folder() const { return m_folder; }
    // Where the call file name is (or would be) in the spool.
    QString filePath(const QString &name) const;

    // Makes the spool folder and its note where they are missing: the settings folder as the
    // store makes it (0700), then "Spool" and the spool folder 0750, whatever the umask. None
    // when the folder is there, else why not, with the system's reason.
    std::optional<QString> make() const;

    // The names of the call files in the spool, in the order the file system gives them: start
    // names of calls being recorded or cut off, final names of calls waiting to be published.
    QStringList calls() const;

    // The spool's start-up repair: each call under a start name that no recorder holds, cut off
    // by a crash or never renamed, is repaired (recoverCallFile()) and given its final name for
    // the length its header holds, or a millisecond more while that name is taken. The final
    // names of the calls waiting, the ones it gave among them; a call it could not rename keeps
    // its start name, is logged, and is tried again at the next start.
    QStringList recover() const;

private:
    QString m_callsFolder;
    QString m_folder;
};

// The folder the spools are kept in: "Spool" beside the settings store's file.
QString callSpoolsFolder();
