#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// Publishing a finished call from the studio's spool (call_spool.h) into a calls folder that
// other studios share, whole or not at all: the listing of that folder never shows a call in
// part, and a call leaves the spool only once the shared folder holds all of it under its name.
//
// The call is copied to a hidden part file in the shared folder (publishPartName()), flushed,
// its size checked against the spool's file, renamed without replacing to its final name, or to
// one a millisecond longer for as long as the name is taken (as giveCallFinalName() does), and
// only then removed from the spool. A failure at any step removes the part file, where the
// folder still lets it, and leaves the spool's file as it was. A taken name that already holds
// this very call (published before a crash kept the spool's file) counts as published.

// How the publish went: the name the call took in the shared folder, or why it has none.
struct PublishResult
{
    // The final name in the shared folder; empty when the call was not published.
    QString name;
    // The errno value of the step that failed (ECANCELED when the copy was stopped), 0 when
    // published.
    int error = 0;
    // The failure in plain words with the system's reason, for the operator.
    QString reason;
    // Whether the spool's file failed, not the shared folder.
    bool spoolFailed = false;

    bool published() const { return error == 0; }
};

// Told after each block copied: the bytes copied so far and the call's size. Returning false
// stops the publish, which then fails with ECANCELED.
using PublishProgress = std::function<bool(qint64 copied, qint64 total)>;

// Publishes the call file spoolFile into sharedFolder under the final name `name`. Blocks as
// long as the shared folder takes to answer: never to be called on the GUI thread.
PublishResult publishCall(const QString &spoolFile, const QString &sharedFolder,
                          const QString &name, const PublishProgress &progress = {});

// The hidden part file of a call while it is copied: ".<name>.<host>.part". The leading "."
// keeps it out of every listing, and the host makes it this studio's own, unique among the
// studios since one program runs on each, and the same at every try, so one left by a crash
// between copy and rename is found and removed at the next.
QString publishPartName(const QString &name);
