#include "platform/wave/sound_encoder.h"

#include <sndfile.h>

#include <vector>

namespace encoder {

struct SoundEncoder::Handle
{
    Handle(SNDFILE *opened, Codec codec, int channels)
        : file(opened), codec(codec), channels(channels)
    {
    }
    ~Handle()
    {
        if (file)
            sf_close(file);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    SNDFILE *file;
    const Codec codec;
    const int channels;
    // The MP3 encoder's samples, as floats.
    std::vector<float> floats;
};

namespace {

QString reason(SNDFILE *file)
{
    return QString::fromLocal8Bit(sf_strerror(file));
}

int formatOf(Codec codec, int bitsPerSample)
{
    if (codec == Codec::Mp3)
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    return SF_FORMAT_FLAC | (bitsPerSample == 8 ? SF_FORMAT_PCM_S8 : SF_FORMAT_PCM_16);
}

} // namespace

std::unique_ptr<SoundEncoder> SoundEncoder::open(int fd, Codec codec, int sampleRate, int channels,
                                                 int bitsPerSample, const Tags &tags, QString *why)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = formatOf(codec, bitsPerSample);
    if (!sf_format_check(&info)) {
        *why = QStringLiteral("%1 takes no sound of %2 channels at %3 Hz")
                   .arg(fileEnding(codec).toUpper())
                   .arg(channels)
                   .arg(sampleRate);
        return nullptr;
    }
    // The descriptor stays open after sf_close: the caller fsyncs and closes it.
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (!file) {
        *why = reason(nullptr);
        return nullptr;
    }
    auto handle = std::make_unique<Handle>(file, codec, channels);
    if (codec == Codec::Mp3) {
        // Constant bit rate at the best quality: what playout systems take without a second
        // look, and nothing of the call's clarity lost to the encoder.
        // libsndfile answers setting the mode with 0 whether it took or not: asked back, the
        // encoder says what it took.
        int mode = SF_BITRATE_MODE_CONSTANT;
        double level = 0.0;
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        if (sf_command(file, SFC_GET_BITRATE_MODE, nullptr, 0) != SF_BITRATE_MODE_CONSTANT ||
            !sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level)) {
            *why = QStringLiteral("the MP3 encoder cannot be set: ") + reason(file);
            return nullptr;
        }
    }
    const auto tag = [&](int type, const QString &text) {
        return text.isEmpty() || sf_set_string(file, type, text.toUtf8().constData()) == 0;
    };
    if (!tag(SF_STR_TITLE, tags.title) || !tag(SF_STR_SOFTWARE, tags.software) ||
        !tag(SF_STR_DATE, tags.date) || !tag(SF_STR_COMMENT, tags.comment)) {
        *why = QStringLiteral("its tags cannot be written: ") + reason(file);
        return nullptr;
    }
    return std::unique_ptr<SoundEncoder>(new SoundEncoder(std::move(handle)));
}

SoundEncoder::SoundEncoder(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}

SoundEncoder::~SoundEncoder() = default;

bool SoundEncoder::write(const std::int16_t *frames, std::int64_t count, QString *why)
{
    Handle &h = *m_handle;
    sf_count_t written = 0;
    if (h.codec == Codec::Mp3) {
        // libsndfile 1.2's MP3 encoder hands LAME only half of each block of 16-bit stereo
        // frames, and noise for the rest; its float path hands over every sample.
        h.floats.resize(std::size_t(count * h.channels));
        for (std::size_t i = 0; i < h.floats.size(); ++i)
            h.floats[i] = float(frames[i]) / 32768.0f;
        written = sf_writef_float(h.file, h.floats.data(), count);
    } else {
        written = sf_writef_short(h.file, frames, count);
    }
    if (written != count) {
        *why = reason(m_handle->file);
        return false;
    }
    return true;
}

bool SoundEncoder::finish(QString *why)
{
    SNDFILE *file = m_handle->file;
    m_handle->file = nullptr;
    if (const int closed = sf_close(file); closed != 0) {
        *why = QString::fromLocal8Bit(sf_error_number(closed));
        return false;
    }
    return true;
}

QString fileEnding(Codec codec)
{
    return codec == Codec::Mp3 ? QStringLiteral("mp3") : QStringLiteral("flac");
}

} // namespace encoder
