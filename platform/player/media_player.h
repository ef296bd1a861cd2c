#pragma once

#include "platform/player/player_backend.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

// The media player: one WAVE file at a time, opened, played from a point to a point or to its
// end, stopped in place, sent back to its start, and closed. Positions and lengths are in
// milliseconds of the open file. A player lives on one thread (the GUI thread); all of its
// signals are delivered there, through that thread's event loop, never from inside a call.
namespace player {

enum class Mode { NotOpen, Stopped, Playing };

// Why a play ended: the code of its one done() notification.
enum DoneCode : int {
    DoneCompleted = 1,  // it ran to its end, or to its end point
    DoneSuperseded = 2, // a new play took its place
    DoneAborted = 4,    // stop, back to the start, open or close cut it short
    DoneFailed = 8,     // the output gave out (the sound server died) or the file could not be read
};

class MediaPlayer : public QObject
{
    Q_OBJECT
public:
    // Status ticks come this often until setStatusInterval() says otherwise.
    static constexpr int DefaultStatusInterval = 1000;

    // The player plays through the backend active when it is created.
    explicit MediaPlayer(QObject *parent = nullptr);
    ~MediaPlayer() override;

    // Opens path, stopped at its start, after closing whatever was open. Needs no sound
    // server. The file is opened on a thread of its own, and a file that has not opened within
    // OpenDeadline is refused (timed_open.h), so no file holds up the caller for longer. On
    // failure nothing is open, and errorString() says why.
    Result open(const QString &path);
    // Cuts a running play short (done 4) and lets go of the file; nothing open is no error.
    void close();
    // Plays from fromMs (else from the position) to toMs (else to the end); both are held to
    // the file. A play that is running ends with done 2. A range with nothing in it (the end
    // point at or before the start) plays nothing and ends at once with done 1, stopped at
    // the start point. Fails with nothing open, and without a sound server, leaving the
    // player stopped where it was.
    Result play(std::optional<std::int64_t> fromMs = {}, std::optional<std::int64_t> toMs = {});
    // Stops, keeping the position heard last (done 4 when a play was running).
    Result stop();
    // Stops (done 4 when a play was running) and goes back to the start.
    Result rewind();

    Mode mode() const { return m_voice ? Mode::Playing : m_file ? Mode::Stopped : Mode::NotOpen; }
    // Length and position of the open file; 0 with nothing open. While playing, the position
    // is what the listener hears, the output's latency taken into account.
    std::int64_t lengthMs() const;
    std::int64_t positionMs() const;

    // The period of statusTick() while a file is open; 0 stops the ticks.
    int statusInterval() const { return m_statusInterval; }
    Result setStatusInterval(int ms);

    // Why the last call that failed failed, or the last play that ended with DoneFailed.
    const QString &errorString() const { return m_error; }

    // The open file's own figures, or 0.
    std::int64_t lengthFrames() const;
    std::int64_t positionFrames() const;
    int sampleRate() const;

signals:
    // Once for every play that ends, with its DoneCode.
    void done(int code);
    // Every statusInterval() milliseconds while a file is open.
    void statusTick();

private:
    Result fail(Result result, const QString &why);
    // Ends the running play, if any, where it is heard, with code.
    void endPlay(DoneCode code);
    void queueDone(DoneCode code);
    void voiceEnded(std::uint64_t voice, VoiceEnd end);
    void updateTicker();
    std::int64_t msToFrames(std::int64_t ms) const;
    std::int64_t framesToMs(std::int64_t frames) const;

    Backend &m_backend;
    std::unique_ptr<Ticker> m_ticker;
    std::unique_ptr<SoundFile> m_file;
    std::unique_ptr<Voice> m_voice;
    std::uint64_t m_voiceSerial = 0; // tells a late end report of an earlier voice apart
    std::int64_t m_position = 0;     // frames, while stopped
    std::int64_t m_from = 0;         // the running play's range, in frames
    std::int64_t m_to = 0;
    int m_statusInterval = DefaultStatusInterval;
    QString m_error;
};

} // namespace player
