#pragma once

#include "app/settings/trigger_assignments.h"
#include "platform/settings_store/settings_store.h"

#include <QString>

#include <array>

class RecorderHost;

// The recording format is stored as indexes into these lists, as the Options dialog shows
// them; the first entry of each is what a missing or unlisted index gives.
inline constexpr std::array<int, 4> SampleRateChoices = {8000, 11025, 22050, 44100};
inline constexpr std::array<int, 2> BitsPerSampleChoices = {8, 16};
inline constexpr std::array<int, 2> ChannelChoices = {1, 2};

// The quantity a stored list index stands for.
int sampleRateFromSetting(const QString &stored);
int bitsPerSampleFromSetting(const QString &stored);
int channelsFromSetting(const QString &stored);
// The stored pre-roll in ms: a number from 0 to MaxPreRollMs; anything else gives 0.
inline constexpr int MaxPreRollMs = 5000;
int preRollMsFromSetting(const QString &stored);

// Everything the operator chooses for recording, as one value: the Options dialog shows one and
// gives back another, the main window stores it and hands that same value to the recorder and
// the trigger table, so what this run records with never depends on whether the store took it.
// The recorder's buffer is not in it: it follows the rate the recorder reports.
struct RecordingSettings
{
    // Quantities from the choice lists above.
    int samplesPerSec = SampleRateChoices[0];
    int bitsPerSample = BitsPerSampleChoices[0];
    int channels = ChannelChoices[0];
    // The sound server's name of the source; empty for its default.
    QString inputDevice;
    // 0 to MaxPreRollMs.
    int preRollMs = 0;
    // The action of each trigger; -1 where the dialog's list was left without a choice.
    TriggerTable triggers{};

    friend bool operator==(const RecordingSettings &, const RecordingSettings &) = default;
};

// The settings as stored, each part read as ApplyRecordingSettings always read it: an index
// outside its list gives the first choice, the n-th entry of the Triggers section, whatever its
// key, is trigger n's action, and a missing entry, or one that is not a 16-bit number or is
// below 0, gives 0.
RecordingSettings storedRecordingSettings();

// Writes the settings in one save: the format as list indexes, the input, the pre-roll, then
// the four triggers in order. When the store cannot take them it is left as it was, and the
// result says why.
settings_store::WriteResult storeRecordingSettings(const RecordingSettings &settings);

// The trigger table the settings give, as the store would give it back: an action below 0 is
// [INACTIVE].
TriggerTable triggerTableOf(const RecordingSettings &settings);

// Puts the sample rate, sample size, channels and input into the recorder, gives it a buffer
// of four times the rate it reports, has it keep its input open with the pre-roll (so the
// level shows before Record), and returns the caption for lblRecord (as 44/16/2 for 44100 Hz,
// 16 bits, two channels): the format the recorder reports, with the chosen one standing in for
// any part it cannot report, and the same in words for a screen reader. Each step stands on its
// own: a recorder call that fails skips its step only, and without a recorder (tapevine null)
// the caption is had all the same. Called at start-up and when the Options dialog is done.
struct RecordFormat
{
    QString caption;
    QString inWords;
};
RecordFormat ApplyRecordingSettings(RecorderHost *tapevine, const RecordingSettings &settings);

// The format caption: the rate less its last three digits, the bits, the channels.
QString recordFormatCaption(int samplesPerSec, int bitsPerSample, int channels);
// The format as it is said: "44.1 kHz, 16 bit, stereo".
QString recordFormatInWords(int samplesPerSec, int bitsPerSample, int channels);
