#include "platform/player/sound_file.h"

#include <QFile>
#include <QFileInfo>

#include <pulse/sample.h>
#include <sndfile.h>

#include <array>

namespace player {

struct SoundFile::Handle
{
    SNDFILE *file = nullptr;
    ~Handle()
    {
        if (file)
            sf_close(file);
    }
};

namespace {

std::uint32_t word32(const unsigned char *p, bool bigEndian)
{
    if (bigEndian)
        return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
               p[3];
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// libsndfile plays a file whose data chunk claims more than the file holds, cut to what is
// there. Such a file was cut short (a copy that stopped, a recording that never completed), and
// what its length says is not true, so it is refused: walk the chunks to the data chunk and
// hold its size against the file's. An empty result means the sizes are honest.
QString riffSizeProblem(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read: %1").arg(f.errorString());
    const qint64 fileSize = f.size();
    std::array<unsigned char, 12> head{};
    if (f.read(reinterpret_cast<char *>(head.data()), 12) != 12)
        return QStringLiteral("is shorter than a WAVE header");
    const bool bigEndian = head[3] == 'X'; // RIFX
    qint64 at = 12;
    while (at + 8 <= fileSize) {
        std::array<unsigned char, 8> chunk{};
        if (!f.seek(at) || f.read(reinterpret_cast<char *>(chunk.data()), 8) != 8)
            return QStringLiteral("cannot be read: %1").arg(f.errorString());
        const qint64 size = word32(chunk.data() + 4, bigEndian);
        const qint64 end = at + 8 + size;
        if (std::equal(chunk.begin(), chunk.begin() + 4, "data")) {
            if (end > fileSize)
                return QStringLiteral("is cut short: its data chunk claims %1 bytes, the file "
                                      "holds %2 of them")
                    .arg(size)
                    .arg(fileSize - at - 8);
            return {};
        }
        at = end + (size & 1);
    }
    // libsndfile has found a data chunk where this walk did not: trust it.
    return {};
}

SampleType deliveredType(int format)
{
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
        return SampleType::Float32;
    default:
        return SampleType::Int16;
    }
}

} // namespace

std::unique_ptr<SoundFile> SoundFile::open(const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1 %2").arg(path, why);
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

    SF_INFO sf{};
    auto handle = std::make_unique<Handle>();
    handle->file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &sf);
    if (!handle->file)
        return fail(
            QStringLiteral("cannot be played: %1").arg(QString::fromUtf8(sf_strerror(nullptr))));
    const int major = sf.format & SF_FORMAT_TYPEMASK;
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX)
        return fail(QStringLiteral("is not a WAVE file"));
    if (sf.channels < 1 || sf.channels > int(PA_CHANNELS_MAX))
        return fail(QStringLiteral("has %1 channels; at most %2 can be played")
                        .arg(sf.channels)
                        .arg(PA_CHANNELS_MAX));
    if (sf.samplerate < 1)
        return fail(QStringLiteral("has no sample rate"));
    if (unsigned(sf.samplerate) > PA_RATE_MAX)
        return fail(QStringLiteral("has %1 samples a second; at most %2 can be played")
                        .arg(sf.samplerate)
                        .arg(PA_RATE_MAX));
    if (!sf.seekable)
        return fail(QStringLiteral("cannot be played from any point"));
    if (const QString problem = riffSizeProblem(path); !problem.isEmpty())
        return fail(problem);

    std::unique_ptr<SoundFile> file(new SoundFile(path, std::move(handle)));
    file->m_frames = sf.frames;
    file->m_rate = sf.samplerate;
    file->m_channels = sf.channels;
    file->m_type = deliveredType(sf.format);
    return file;
}

SoundFile::SoundFile(QString path, std::unique_ptr<Handle> handle)
    : m_path(std::move(path)), m_handle(std::move(handle))
{
}

SoundFile::~SoundFile() = default;

int SoundFile::bytesPerFrame() const
{
    return m_channels * (m_type == SampleType::Int16 ? 2 : 4);
}

bool SoundFile::seek(std::int64_t frame)
{
    if (frame < 0 || frame > m_frames)
        return false;
    return sf_seek(m_handle->file, frame, SEEK_SET) == frame;
}

std::int64_t SoundFile::read(void *out, std::int64_t count)
{
    if (count <= 0)
        return 0;
    const sf_count_t n = m_type == SampleType::Int16
                             ? sf_readf_short(m_handle->file, static_cast<short *>(out), count)
                             : sf_readf_float(m_handle->file, static_cast<float *>(out), count);
    if (n < count && sf_error(m_handle->file) != SF_ERR_NO_ERROR)
        return n > 0 ? n : -1;
    return n;
}

} // namespace player
