/*
 * Turns command words and property puts into calls on the platform player, and the player's result
 * codes into AutomationError. From and To wait in two optional members until the next command
 * takes them, so they have to be put after "Open" and directly before the "Play" they are for.
 * Reads ask the player, except that Mode may come from a source set in its place. The player's two
 * signals are passed on as the control's own.
 */
#include "app/hosts/mci1.h"

#include "app/log_categories.h"
#include "platform/ole/automation_error.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Narrows a 64-bit time to the int the control's members give: 2147483648 ms, a little under 25
// days, comes out as 2147483647 instead of wrapping.
int clampedToInt(std::int64_t ms)
{
    return int(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

} // namespace

MediaPlayer::MediaPlayer(QObject *parent) : QObject(parent)
{
    connect(&m_player, &player::MediaPlayer::done, this, &MediaPlayer::CommandDone);
    connect(&m_player, &player::MediaPlayer::statusTick, this, &MediaPlayer::StatusTick);
}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::fail(HRESULT code, const QString &description) const
{
    throw AutomationError(code, description);
}

// Asks the player itself, not mode(), so a source given to setModeSource does not change which
// commands and puts are accepted.
void MediaPlayer::requireOpen(const QString &what) const
{
    if (m_player.mode() == player::Mode::NotOpen)
        fail(ErrorNothingOpen, QStringLiteral("%1: no media is open").arg(what));
}

// With From at 2000, "stop" followed by "Play" plays from the kept position, because "stop" has
// already used up the 2000. An unknown word uses the points up as well.
void MediaPlayer::setCommand(const QString &command)
{
    // The points are for the command that comes next, carried out or not: a From left over
    // from before a "stop" or a "prev" would otherwise start a later Play somewhere the
    // program no longer shows.
    const std::optional<int> from = std::exchange(m_from, std::nullopt);
    const std::optional<int> to = std::exchange(m_to, std::nullopt);

    const QString word = command.trimmed().toLower();
    if (word == QLatin1String("open")) {
        if (m_fileName.isEmpty())
            fail(ErrorCannotOpen, QStringLiteral("Open: no FileName is set"));
        if (m_player.open(m_fileName) != player::Ok)
            fail(ErrorCannotOpen, QStringLiteral("Open: %1").arg(m_player.errorString()));
    } else if (word == QLatin1String("close")) {
        m_player.close();
    } else if (word == QLatin1String("play")) {
        requireOpen(QStringLiteral("Play"));
        switch (m_player.play(from, to)) {
        case player::Ok:
            break;
        // fail() never returns, so this case does not run on into the default, which takes each
        // remaining result as a refusal to play.
        case player::NoServer:
            fail(ErrorNoSoundServer, QStringLiteral("Play: %1").arg(m_player.errorString()));
        default:
            fail(ErrorCannotPlay, QStringLiteral("Play: %1").arg(m_player.errorString()));
        }
    } else if (word == QLatin1String("stop")) {
        requireOpen(QStringLiteral("stop"));
        m_player.stop();
    } else if (word == QLatin1String("prev")) {
        requireOpen(QStringLiteral("prev"));
        m_player.rewind();
    } else {
        fail(ErrorUnknownCommand,
             QStringLiteral("\"%1\" is not a command of the media player").arg(command));
    }
}

// A From of 0 is a point like any other, the start of the file; it differs from no From at all,
// which plays from the current position.
void MediaPlayer::setFrom(int ms)
{
    requireOpen(QStringLiteral("From"));
    if (ms < 0)
        fail(ErrorInvalidValue, QStringLiteral("From cannot be negative (%1)").arg(ms));
    m_from = ms;
}

void MediaPlayer::setTo(int ms)
{
    requireOpen(QStringLiteral("To"));
    if (ms < 0)
        fail(ErrorInvalidValue, QStringLiteral("To cannot be negative (%1)").arg(ms));
    m_to = ms;
}

// A source, once set, decides alone: if it throws AutomationError or gives a number outside 524 to
// 526, the answer is none and the player is not asked instead.
std::optional<PlayerMode> MediaPlayer::mode() const
{
    if (m_modeSource) {
        try {
            const int number = m_modeSource();
            const std::optional<PlayerMode> mode = parsePlayerMode(number);
            if (!mode)
                qCDebug(lcHosts) << "the player's Mode" << number << "is no mode";
            return mode;
        } catch (const AutomationError &error) {
            qCDebug(lcHosts) << "the player's Mode cannot be read:" << error.description();
            return std::nullopt;
        }
    }
    switch (m_player.mode()) {
    case player::Mode::Playing:
        return PlayerMode::Playing;
    case player::Mode::Stopped:
        return PlayerMode::Stopped;
    case player::Mode::NotOpen:
        break;
    }
    return PlayerMode::NotOpen;
}

int MediaPlayer::mediaLength() const
{
    return clampedToInt(m_player.lengthMs());
}

int MediaPlayer::mediaPosition() const
{
    return clampedToInt(m_player.positionMs());
}

// The player judges the value; its refusal becomes the control's error here.
void MediaPlayer::setStatusInterval(int ms)
{
    if (m_player.setStatusInterval(ms) != player::Ok)
        fail(ErrorInvalidValue, QStringLiteral("StatusInterval cannot be negative (%1)").arg(ms));
}
