#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// Compressed copies of a clip for a playout system, written through libsndfile: FLAC, lossless,
// or MP3 (MPEG-1/2 layer III, constant bit rate at LAME's best quality), with a few tags.
namespace encoder {

enum class Codec { Flac, Mp3 };

// What the copy's tags say (FLAC's Vorbis comments, MP3's ID3v2 frames); an empty one is left
// out.
struct Tags
{
    QString title;
    QString software;
    QString date;
    QString comment;
};

class SoundEncoder
{
public:
    // An encoder writing to the file open at fd, which stays the caller's, for frames of this
    // many channels at this rate, of bitsPerSample (8 or 16) as recorded: an 8-bit call is copied
    // to FLAC at 8 bits, so the copy is its samples exactly. None, with libsndfile's reason,
    // when the codec takes no such sound (MP3 takes the rates of 8 to 48 kHz it defines).
    static std::unique_ptr<SoundEncoder> open(int fd, Codec codec, int sampleRate, int channels,
                                              int bitsPerSample, const Tags &tags, QString *why);
    // Leaves a copy not finished as it stands, for the caller to remove.
    ~SoundEncoder();
    SoundEncoder(const SoundEncoder &) = delete;
    SoundEncoder &operator=(const SoundEncoder &) = delete;

    // Interleaved 16-bit frames, after those written before.
    bool write(const std::int16_t *frames, std::int64_t count, QString *why);
    // Writes out what the codec still holds; the copy is whole once this answers true.
    bool finish(QString *why);

private:
    struct Handle;
    explicit SoundEncoder(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};

// The file name ending of a codec's files, without the dot: "flac", "mp3".
QString fileEnding(Codec codec);

} // namespace encoder
