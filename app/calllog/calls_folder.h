#pragma once

#include "app/calllog/rename_lock.h"
#include "app/settings/calls_folder_setting.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <functional>

// The calls folder and what the call log does to it: list it, rename a call without ever
// replacing another, delete a call. File names cross to the file
// system as UTF-8 and name files in that folder only: a name that would make a path (a "/"),
// carries a NUL, or is "." or "..", is refused like a name the file system refuses.

// A call file in the default calls folder (CallsFolder()).
QString CallFilePath(const QString &programFolder, const QString &name);

// How many names a listing hands on at most.
inline constexpr int MaxListedNames = 100001;

// Hands each name of the folder's call files to `take`, in the order the file system gives
// them: plain files only (no folders, no symbolic links, nothing else), no hidden ones (a name
// beginning with "."), with names ending in ".wav" in any case. A name that is not valid UTF-8
// is not handed on: no text would name it again. Where there are more names than `limit`, only
// the `limit` newest by their stamp (callNameStamp(), stampMoment(); a name without one is the
// oldest) are handed on, still in the file system's order, so that a call just recorded or
// just saved is among them. The view is valid only during the call. Returns how many names
// were left out for the limit; 0 when every one was handed on.
int listCallFiles(const QString &folder, const std::function<void(QStringView name)> &take,
                  int limit = MaxListedNames);

// Whether a name names a file inside a folder: not empty, no "/", no NUL, not "." or "..".
bool isPlainFileName(const QString &name);

// Renames oldName to newName inside folder, never over an existing file: true when renamed,
// false with errno set when refused (EEXIST when newName exists, ENAMETOOLONG when it is too long
// for the file system, EINVAL for a name that is not a plain file name, EBUSY for a call file a
// recorder is writing: callFileInUse(), EAGAIN when another program holds the folder's rename
// lock).
//
// On a folder that other studios share (isSharedFileSystem()) every rename takes the folder's
// rename lock (RenameLock), since a no-replace rename, or a link, on one studio's mount does
// not hold back another studio's mount that has neither; under it, the new name is looked for
// and the call renamed by a link where the mount keeps links, by the plain rename where not. A
// folder of this machine alone is renamed without replacing by the file system itself, and
// only where that cannot be, under the lock as well.
//
// lockWait is how long the lock is waited for while another program holds it. The default,
// no wait, never pauses and is for the GUI thread; a worker thread may wait, e.g. for
// RenameLock::DefaultWaitLimit. Safe to call from several threads at once.
bool renameCallFile(const QString &folder, const QString &oldName, const QString &newName,
                    std::chrono::milliseconds lockWait = RenameLock::NoWait);
// The two ways of renaming under the lock on their own, whatever the file system, each as
// renameCallFile() waits and refuses: by a new link, refused where the name is taken, and only
// then the old name removed (refused with EPERM or ENOTSUP where the file system has no links);
// and by the plain rename once newName was found free.
bool renameCallFileByLink(const QString &folder, const QString &oldName, const QString &newName,
                          std::chrono::milliseconds lockWait = RenameLock::NoWait);
bool renameCallFileUnderLock(const QString &folder, const QString &oldName, const QString &newName,
                             std::chrono::milliseconds lockWait = RenameLock::NoWait);

// Deletes the file name in folder, for good; never a folder, and a symbolic link is removed
// itself, not what it points to. False with errno set when it fails: EBUSY, as for a rename,
// for a call file a recorder is writing.
bool removeCallFile(const QString &folder, const QString &name);
