#pragma once

#include "platform/player/wave_layout.h"

#include <QString>

#include <cstdint>
#include <memory>

// A WAVE file opened for playback: PCM of 8 to 32 bits, floating-point, A-law or mu-law samples
// in a plain or an extensible WAVE file, little-endian or RIFX, not only the recorder's own, read
// frame by frame from any frame. One thread at a time may use it.
namespace player {

// What read() delivers: integer encodings of up to 16 bits (and the companded and ADPCM ones)
// as signed 16-bit samples, wider and floating-point ones as 32-bit floats, so nothing of the
// file's resolution is lost on the way to the output. Native byte order, channels interleaved.
enum class SampleType { Int16, Float32 };

class SoundFile
{
public:
    // Opens path; null, with the reason in *error (and on the log), when it is no WAVE file
    // whose header bears checking (wave_layout.h), or it has more channels or a higher rate
    // than the sound server plays. Every buffer a play sizes from the rate and the channels is
    // therefore bounded by what the server could play. A data chunk that claims more than the
    // file holds plays what is there.
    static std::unique_ptr<SoundFile> open(const QString &path, QString *error);

    ~SoundFile();
    SoundFile(const SoundFile &) = delete;
    SoundFile &operator=(const SoundFile &) = delete;

    const QString &path() const { return m_path; }
    std::int64_t frames() const { return m_frames; }
    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }
    SampleType sampleType() const { return m_type; }
    // How the file keeps its sound, as its header says: what a copy in the same format needs.
    const WaveLayout &layout() const { return m_layout; }
    int bytesPerFrame() const;

    // Moves the read position to frame (0..frames()); false when it cannot.
    bool seek(std::int64_t frame);
    // Reads up to count frames from the read position into out (bytesPerFrame() each); the
    // number read, 0 at the end of the file, -1 on a read error.
    std::int64_t read(void *out, std::int64_t count);

private:
    struct Handle;
    SoundFile(QString path, std::unique_ptr<Handle> handle);

    QString m_path;
    std::unique_ptr<Handle> m_handle;
    std::int64_t m_frames = 0;
    int m_rate = 0;
    int m_channels = 0;
    SampleType m_type = SampleType::Int16;
    WaveLayout m_layout;
};

} // namespace player
