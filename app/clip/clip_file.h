#pragma once

#include "app/clip/broadcast_wave.h"
#include "platform/shape/loudness.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// A clip: a stretch of a call written as a call of its own in the calls folder, named as a
// call is named, in the call's format as a Broadcast WAVE file (broadcast_wave.h): its bext
// chunk describes it as its name does, dates it by the call's stamp, places it in the call's
// day and gives the loudness of the samples it holds.
namespace clip {

struct ClipRequest
{
    // The calls folder, and the call the clip is taken from.
    QString folder;
    QString callPath;
    // The stretch, in milliseconds of the call: from startMs up to endMs.
    qint32 startMs = 0;
    qint32 endMs = 0;
    // The call's description; the clip is described as it, followed by " clip".
    QString description;
    // Its stamp: the moment the clip is saved.
    QDateTime savedAt;
    // Levelled for broadcast (clip_gain.h), or the samples as recorded.
    bool level = true;
};

struct ClipOutcome
{
    // The clip's file name in the folder; empty when nothing was saved.
    QString name;
    // Why nothing was saved, worded to follow "The clip could not be saved: "; empty when the
    // save was stopped.
    QString error;
    bool cancelled = false;
    // What the stretch measured before levelling, and the gain it was given (1 as recorded).
    std::optional<shape::Loudness> measured;
    double gain = 1.0;
    qint64 frames = 0;
    // What the clip's bext chunk says, its loudness too.
    BroadcastFacts facts;
};

// The frames of the call a stretch covers: from the frame at startMs up to the one at endMs,
// neither past the call's end.
struct FrameSpan
{
    qint64 first = 0;
    qint64 count = 0;
};
FrameSpan framesOf(qint32 startMs, qint32 endMs, int sampleRate, qint64 callFrames);

// The name a clip gets: the description with " clip", the stamp of savedAt, and its length.
QString clipName(const QString &description, const QDateTime &savedAt, quint32 lengthMs);

// How far a save is, in frames of its passes over the selection: measured and then written
// when levelled, written only as recorded. Asked before each block of each pass and once more,
// with done == total, just before the clip is named; answering false stops the save.
using ClipProgress = std::function<bool(qint64 done, qint64 total)>;

// Writes the clip under a hidden name, then gives it its name without ever replacing a file
// (one millisecond more as long as the name is taken), so a failed or stopped save leaves
// nothing in the list. The call is opened once and only read: renamed or deleted meanwhile, it
// is still read whole. Calls of 8-bit unsigned or 16-bit PCM only, the two the recorder writes.
//
// It reads and writes the whole selection, metering what it writes, and the name waits up to
// RenameLock::DefaultWaitLimit for the folder's rename lock: work for a thread of its own.
ClipOutcome writeClip(const ClipRequest &request, const ClipProgress &progress = {});

} // namespace clip
