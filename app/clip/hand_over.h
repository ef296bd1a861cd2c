#pragma once

#include "app/clip/broadcast_wave.h"
#include "app/clip/clip_file.h"
#include "app/clip/clip_settings.h"

#include <QString>

// A clip handed over to the playout system: a FLAC or MP3 copy of it in the hand-over folder,
// named as the clip with the codec's ending, tagged with its description, "Ondavox", the
// call's date and its loudness.
namespace clip {

struct HandOverOutcome
{
    // The copy's file name in the folder; empty when there is none.
    QString name;
    // Why there is none, worded to follow "its copy for the playout system could not be
    // written: "; empty when it was stopped.
    QString error;
    bool cancelled = false;
};

// The copy's name: the clip's less ".wav", then the codec's ending.
QString handOverName(const QString &clipName, encoder::Codec codec);

// Writes the copy of the clip at folder/clipName, its bext chunk's facts given, under a hidden
// name in setting.folder, then gives it its name without ever replacing a file: a name taken
// is a failure, and a failed or stopped copy leaves nothing. `progress` is asked as writeClip
// asks it, over the clip's frames. Reads and encodes the whole clip: work for a thread of its
// own.
HandOverOutcome writeHandOver(const QString &folder, const QString &clipName,
                              const BroadcastFacts &facts, const HandOverSetting &setting,
                              const ClipProgress &progress = {});

} // namespace clip
