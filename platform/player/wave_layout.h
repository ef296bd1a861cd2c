#pragma once

#include <QString>

#include <cstdint>

// Where a WAVE file keeps its sound and how the sound is coded, found by walking the file's
// RIFF chunks (riff::ChunkWalk) rather than in a decoder: a header is checked before anything
// else reads it, so no size in it can send a reader past the file or round in circles. Every
// chunk before the sound must lie within the file, the format record must be one this player
// plays with figures that fit together, and only as much of the data chunk counts as the file
// holds, in whole frames. What follows the data chunk is never read.
namespace player {

enum class WaveEncoding { Pcm, Float, ALaw, MuLaw };

struct WaveLayout
{
    WaveEncoding encoding = WaveEncoding::Pcm;
    bool bigEndian = false; // a RIFX file: its sound is big-endian too
    int channels = 0;
    int rate = 0;
    int sampleBytes = 0;         // the bytes each sample takes
    int frameBytes = 0;          // the block alignment: one sample of every channel
    std::int64_t dataOffset = 0; // where the sound starts in the file
    std::int64_t dataBytes = 0;  // the whole frames of it that the file holds

    std::int64_t frames() const { return frameBytes > 0 ? dataBytes / frameBytes : 0; }
};

// The most chunks a file may have before its sound; real ones have a handful.
constexpr int MaxChunksBeforeData = 1000;

// Reads the layout of the file open at fd, from its start. False when it is no WAVE file this
// player plays, with the reason in *why, worded to follow the file's name ("is not a WAVE file").
bool readWaveLayout(int fd, WaveLayout *layout, QString *why);

} // namespace player
