#pragma once

#include "app/settings/trigger_assignments.h"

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

// The trigger table as stored: the n-th entry of the Triggers section, whatever its key, is
// trigger n's action; a missing entry, or one that is not a 16-bit number or is below 0,
// gives 0.
TriggerTable triggerTableFromSettings();

// Puts the stored sample rate, sample size, channels and input into the recorder, loads triggers
// from the stored assignments, gives the recorder a buffer of four times the rate it reports, has
// it keep its input open with the stored pre-roll (so the level shows before Record), and
// returns the caption for lblRecord (as 44/16/2 for 44100 Hz, 16 bits, two channels): the format
// the recorder reports, with the stored choice standing in for any part it cannot report. Each
// step stands on its own: a recorder call that fails skips its step only, and without a
// recorder (tapevine null) the triggers and the caption are had all the same. Called at
// start-up and when the Options dialog is done.
QString ApplyRecordingSettings(RecorderHost *tapevine, TriggerTable &triggers);

// The format caption: the rate less its last three digits, the bits, the channels.
QString recordFormatCaption(int samplesPerSec, int bitsPerSample, int channels);
