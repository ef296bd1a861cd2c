#include "platform/player/media_player.h"

#include "platform/player/sound_file.h"
#include "platform/player/timed_open.h"

#include <QMetaObject>

#include <algorithm>

namespace player {

MediaPlayer::MediaPlayer(QObject *parent) : QObject(parent), m_backend(activeBackend())
{
    m_ticker = m_backend.createTicker([this] {
        if (m_file)
            emit statusTick();
    });
}

MediaPlayer::~MediaPlayer()
{
    // The voice goes before the file it reads; no notification is sent for a player that is
    // going away.
    m_voice.reset();
}

Result MediaPlayer::fail(Result result, const QString &why)
{
    m_error = why;
    return result;
}

Result MediaPlayer::open(const QString &path)
{
    close();
    QString error;
    std::unique_ptr<SoundFile> file = openWithin(path, OpenDeadline, &error);
    if (!file)
        return fail(CannotRead, error);
    m_file = std::move(file);
    m_position = 0;
    updateTicker();
    return Ok;
}

void MediaPlayer::close()
{
    if (!m_file)
        return;
    endPlay(DoneAborted);
    m_file.reset();
    m_position = 0;
    updateTicker();
}

Result MediaPlayer::play(std::optional<std::int64_t> fromMs, std::optional<std::int64_t> toMs)
{
    if (!m_file)
        return fail(NotOpen, QStringLiteral("no media is open"));
    const std::int64_t length = m_file->frames();
    const std::int64_t to = toMs ? std::clamp(msToFrames(*toMs), std::int64_t(0), length) : length;

    // Play again while playing, from where it is to the same end: the sound goes on without a
    // break, and the play that was running counts as superseded by the new one.
    if (m_voice && !fromMs && to == m_to) {
        queueDone(DoneSuperseded);
        return Ok;
    }

    endPlay(DoneSuperseded);
    const std::int64_t from =
        fromMs ? std::clamp(msToFrames(*fromMs), std::int64_t(0), length) : m_position;
    if (to <= from) {
        m_position = from;
        queueDone(DoneCompleted);
        return Ok;
    }

    const std::uint64_t serial = ++m_voiceSerial;
    // The end report arrives from the backend's thread and is handed to this player's thread.
    // The voice never reports once it is gone, and it goes before the player does.
    VoiceEndHandler onEnd = [this, serial](VoiceEnd end) {
        QMetaObject::invokeMethod(
            this, [this, serial, end] { voiceEnded(serial, end); }, Qt::QueuedConnection);
    };
    QString error;
    std::unique_ptr<Voice> voice;
    if (Result r = m_backend.startVoice(*m_file, from, to, std::move(onEnd), &voice, &error))
        return fail(r, error);
    m_voice = std::move(voice);
    m_from = from;
    m_to = to;
    return Ok;
}

Result MediaPlayer::stop()
{
    if (!m_file)
        return fail(NotOpen, QStringLiteral("no media is open"));
    endPlay(DoneAborted);
    return Ok;
}

Result MediaPlayer::rewind()
{
    if (!m_file)
        return fail(NotOpen, QStringLiteral("no media is open"));
    endPlay(DoneAborted);
    m_position = 0;
    return Ok;
}

void MediaPlayer::endPlay(DoneCode code)
{
    if (!m_voice)
        return;
    m_position = positionFrames();
    m_voice.reset();
    queueDone(code);
}

void MediaPlayer::queueDone(DoneCode code)
{
    // Queued, so the caller's handler has finished before any handler of the notification runs.
    QMetaObject::invokeMethod(
        this, [this, code] { emit done(code); }, Qt::QueuedConnection);
}

void MediaPlayer::voiceEnded(std::uint64_t serial, VoiceEnd end)
{
    // A voice that was stopped or replaced after it ended, before its report came, already had
    // its notification.
    if (!m_voice || serial != m_voiceSerial)
        return;
    m_position = end == VoiceEnd::Completed ? m_to : positionFrames();
    m_voice.reset();
    if (end == VoiceEnd::ServerLost)
        m_error = QStringLiteral("the sound server went away");
    else if (end == VoiceEnd::ReadFailed)
        m_error = QStringLiteral("the file could not be read any further");
    emit done(end == VoiceEnd::Completed ? DoneCompleted : DoneFailed);
}

Result MediaPlayer::setStatusInterval(int ms)
{
    if (ms < 0)
        return fail(InvalidValue, QStringLiteral("a status interval cannot be negative"));
    m_statusInterval = ms;
    updateTicker();
    return Ok;
}

void MediaPlayer::updateTicker()
{
    m_ticker->setInterval(m_file ? m_statusInterval : 0);
}

std::int64_t MediaPlayer::lengthFrames() const
{
    return m_file ? m_file->frames() : 0;
}

std::int64_t MediaPlayer::positionFrames() const
{
    if (!m_voice)
        return m_position;
    return std::min(m_to, m_from + std::max<std::int64_t>(0, m_voice->heardFrames()));
}

int MediaPlayer::sampleRate() const
{
    return m_file ? m_file->sampleRate() : 0;
}

std::int64_t MediaPlayer::lengthMs() const
{
    return framesToMs(lengthFrames());
}

std::int64_t MediaPlayer::positionMs() const
{
    return framesToMs(positionFrames());
}

// A point in milliseconds starts at the first frame at or after it, so a position read back
// gives the same milliseconds that were set.
std::int64_t MediaPlayer::msToFrames(std::int64_t ms) const
{
    if (!m_file || ms <= 0)
        return 0;
    const std::int64_t rate = m_file->sampleRate();
    return (ms * rate + 999) / 1000;
}

std::int64_t MediaPlayer::framesToMs(std::int64_t frames) const
{
    if (!m_file)
        return 0;
    return frames * 1000 / m_file->sampleRate();
}

} // namespace player
