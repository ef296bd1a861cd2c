/*
 * Reads a WAVE file's samples through libsndfile's virtual I/O. open() takes a descriptor, has
 * readWaveLayout() find where the samples lie, then gives libsndfile callbacks that map its
 * offsets onto that range of the descriptor. seek() and read() go through libsndfile, which calls
 * back into the Sound that holds the byte position. The Handle on the heap keeps that Sound at one
 * address while libsndfile points to it.
 */
#include "platform/player/sound_file.h"

#include "platform/files/regular_file.h"
#include "platform/player/player_log.h"
#include "platform/player/wave_layout.h"

#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace player {
namespace {

// The sound of an open file, which libsndfile reads as a file of raw samples of the kind the
// header names: the header was walked and checked here, and no chunk of the file ever reaches
// libsndfile's own parser.
struct Sound
{
    QString path;
    int fd = -1;
    std::int64_t offset = 0; // in the file
    std::int64_t length = 0; // in whole frames' bytes
    // Counted from the first byte of the sound, not of the file. pread() leaves the descriptor's
    // own offset alone, so the next read starts where this says.
    std::int64_t position = 0;

    Sound() = default;
    // A copy would close the same descriptor a second time.
    Sound(const Sound &) = delete;
    Sound &operator=(const Sound &) = delete;
    ~Sound()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

sf_count_t soundLength(void *self)
{
    return static_cast<Sound *>(self)->length;
}

// With a length of 1000 and a position of 200, SEEK_CUR with 50 gives 250 and SEEK_END with -100
// gives 900. A target before the start fails and leaves the position as it was; one past the end
// is accepted, and readSound() then delivers nothing.
sf_count_t seekSound(sf_count_t offset, int whence, void *self)
{
    auto *h = static_cast<Sound *>(self);
    const std::int64_t base = whence == SEEK_CUR ? h->position : whence == SEEK_END ? h->length : 0;
    const std::int64_t to = base + offset;
    if (to < 0)
        return -1;
    h->position = to;
    return to;
}

sf_count_t readSound(void *out, sf_count_t count, void *self)
{
    auto *h = static_cast<Sound *>(self);
    auto *to = static_cast<char *>(out);
    sf_count_t done = 0;
    // Keeps chunks that follow the sound from being read as samples: at 900 of 1000 bytes, a
    // request for 400 becomes 100. Past the end the difference is negative and becomes 0.
    count = std::max<sf_count_t>(0, std::min<sf_count_t>(count, h->length - h->position));
    while (done < count) {
        const ssize_t got =
            ::pread(h->fd, to + done, std::size_t(count - done), off_t(h->offset + h->position));
        // The interrupted call moved no bytes, so the same range is asked for again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            qCWarning(lcPlayer).noquote()
                << QStringLiteral("Cannot read %1: %2")
                       .arg(h->path, QString::fromLocal8Bit(std::strerror(errno)));
        // Zero means the file now ends earlier than its layout said. Bytes gathered before an end
        // or an error are still returned.
        if (got <= 0)
            break;
        done += got;
        h->position += got;
    }
    return done;
}

sf_count_t writeNothing(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t tellSound(void *self)
{
    return static_cast<Sound *>(self)->position;
}

// The order is that of SF_VIRTUAL_IO's fields: length, seek, read, write, tell.
SF_VIRTUAL_IO soundIo = {&soundLength, &seekSound, &readSound, &writeNothing, &tellSound};

// Goes by the bytes a sample takes, not its bits, so 12-bit samples kept in two bytes are read as
// PCM_16. readWaveLayout() lets through only 1 to 4 bytes for PCM and 4 or 8 for floating-point,
// so the default case means 4 bytes.
int sampleFormat(const WaveLayout &layout)
{
    switch (layout.encoding) {
    case WaveEncoding::Pcm:
        switch (layout.sampleBytes) {
        case 1:
            return SF_FORMAT_PCM_U8;
        case 2:
            return SF_FORMAT_PCM_16;
        case 3:
            return SF_FORMAT_PCM_24;
        default:
            return SF_FORMAT_PCM_32;
        }
    case WaveEncoding::Float:
        return layout.sampleBytes == 8 ? SF_FORMAT_DOUBLE : SF_FORMAT_FLOAT;
    case WaveEncoding::ALaw:
        return SF_FORMAT_ALAW;
    case WaveEncoding::MuLaw:
        return SF_FORMAT_ULAW;
    }
    return 0;
}

// 16-bit PCM gives Int16 and 24-bit gives Float32. A-law and mu-law take one byte in the file but
// expand to values that fit Int16.
SampleType deliveredType(const WaveLayout &layout)
{
    if (layout.encoding == WaveEncoding::Pcm)
        return layout.sampleBytes <= 2 ? SampleType::Int16 : SampleType::Float32;
    return layout.encoding == WaveEncoding::Float ? SampleType::Float32 : SampleType::Int16;
}

} // namespace

struct SoundFile::Handle
{
    Sound sound;
    SNDFILE *file = nullptr;
    ~Handle()
    {
        // Before the descriptor it reads through.
        if (file)
            sf_close(file);
    }
};

std::unique_ptr<SoundFile> SoundFile::open(const QString &path, QString *error)
{
    // Puts the path before the reason, which is why the reasons are worded to follow a file name.
    auto fail = [&](const QString &why) {
        const QString text = QStringLiteral("%1 %2").arg(path, why);
        qCWarning(lcPlayer).noquote() << QStringLiteral("Not opened: %1").arg(text);
        if (error)
            *error = text;
        return nullptr;
    };
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no file name was given");
        return nullptr;
    }
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("does not exist"));
    // A pipe or a device would block the read of the header, and a folder has none.
    if (!info.isFile())
        return fail(QStringLiteral("is not a file"));

    // From here on, an early return destroys the handle, which closes whatever was opened so far.
    auto handle = std::make_unique<Handle>();
    Sound &sound = handle->sound;
    sound.path = path;
    // One descriptor for the walk and for every read after it: what was checked is what plays.
    const files::SystemResult<int> opened = files::openRegular(QFile::encodeName(path), O_RDONLY);
    if (!opened)
        return fail(QStringLiteral("cannot be read: %1").arg(opened.error().reason()));
    sound.fd = *opened;
    WaveLayout layout;
    QString why;
    if (!readWaveLayout(sound.fd, &layout, &why))
        return fail(why);
    sound.offset = layout.dataOffset;
    sound.length = layout.dataBytes;

    // For SF_FORMAT_RAW libsndfile detects nothing and takes rate, channels and sample format from
    // the caller, so they must be set before the open.
    SF_INFO sf{};
    sf.samplerate = layout.rate;
    sf.channels = layout.channels;
    sf.format = SF_FORMAT_RAW | sampleFormat(layout) |
                (layout.bigEndian ? SF_ENDIAN_BIG : SF_ENDIAN_LITTLE);
    handle->file = sf_open_virtual(&soundIo, SFM_READ, &sf, &sound);
    if (!handle->file)
        return fail(
            QStringLiteral("cannot be decoded: %1").arg(QString::fromUtf8(sf_strerror(nullptr))));

    // The constructor is private, out of reach of std::make_unique.
    std::unique_ptr<SoundFile> file(new SoundFile(path, std::move(handle)));
    file->m_frames = layout.frames();
    file->m_rate = layout.rate;
    file->m_channels = layout.channels;
    file->m_type = deliveredType(layout);
    file->m_layout = layout;
    return file;
}

SoundFile::SoundFile(QString path, std::unique_ptr<Handle> handle)
    : m_path(std::move(path)), m_handle(std::move(handle))
{
}

// Defined here because deleting the Handle needs its complete type.
SoundFile::~SoundFile() = default;

// The size as delivered, not as stored: a 24-bit stereo frame takes 6 bytes in the file and 8
// here.
int SoundFile::bytesPerFrame() const
{
    return m_channels * (m_type == SampleType::Int16 ? 2 : 4);
}

bool SoundFile::seek(std::int64_t frame)
{
    // The frame just past the last is allowed; a read from there gives 0.
    if (frame < 0 || frame > m_frames)
        return false;
    return sf_seek(m_handle->file, frame, SEEK_SET) == frame;
}

std::int64_t SoundFile::read(void *out, std::int64_t count)
{
    if (count <= 0)
        return 0;
    // Counts here are frames, not samples. For integer files the float call scales to the range
    // -1.0 to 1.0.
    const sf_count_t n = m_type == SampleType::Int16
                             ? sf_readf_short(m_handle->file, static_cast<short *>(out), count)
                             : sf_readf_float(m_handle->file, static_cast<float *>(out), count);
    // Frames that came before an error are handed over first: 1000 of 4096 returns 1000, and -1 is
    // kept for when there are none.
    if (n < count && sf_error(m_handle->file) != SF_ERR_NO_ERROR)
        return n > 0 ? n : -1;
    return n;
}

} // namespace player
