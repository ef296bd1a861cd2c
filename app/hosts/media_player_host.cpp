#include "app/hosts/media_player_host.h"

#include "app/log_categories.h"
#include "platform/ole/automation_error.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Command's words, matched whatever their case and with space around them.
std::optional<PlayerCommand> commandNamed(const QString &word)
{
    static constexpr std::pair<QLatin1String, PlayerCommand> Words[] = {
        {QLatin1String("open"), PlayerCommand::Open},
        {QLatin1String("close"), PlayerCommand::Close},
        {QLatin1String("play"), PlayerCommand::Play},
        {QLatin1String("stop"), PlayerCommand::Stop},
        {QLatin1String("prev"), PlayerCommand::Prev},
    };
    const QString trimmed = word.trimmed();
    for (const auto &[text, command] : Words)
        if (trimmed.compare(text, Qt::CaseInsensitive) == 0)
            return command;
    return std::nullopt;
}

int clampedToInt(std::int64_t ms)
{
    return int(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

} // namespace

MediaPlayerHost::MediaPlayerHost(QObject *parent) : QObject(parent)
{
    connect(&m_player, &player::MediaPlayer::done, this, &MediaPlayerHost::CommandDone);
    connect(&m_player, &player::MediaPlayer::statusTick, this, &MediaPlayerHost::StatusTick);
}

MediaPlayerHost::~MediaPlayerHost() = default;

void MediaPlayerHost::fail(HRESULT code, const QString &description) const
{
    throw AutomationError(code, description);
}

void MediaPlayerHost::requireOpen(const QString &what) const
{
    if (m_player.mode() == player::Mode::NotOpen)
        fail(ErrorNothingOpen, QStringLiteral("%1: no media is open").arg(what));
}

void MediaPlayerHost::command(PlayerCommand command)
{
    // The points are for the command that comes next, carried out or not: a From left over
    // from before a Stop or a Prev would otherwise start a later Play somewhere the program
    // no longer shows.
    const std::optional<int> from = std::exchange(m_from, std::nullopt);
    const std::optional<int> to = std::exchange(m_to, std::nullopt);

    switch (command) {
    case PlayerCommand::Open:
        if (m_fileName.isEmpty())
            fail(ErrorCannotOpen, QStringLiteral("Open: no FileName is set"));
        if (m_player.open(m_fileName) != player::Ok)
            fail(ErrorCannotOpen, QStringLiteral("Open: %1").arg(m_player.errorString()));
        return;
    case PlayerCommand::Close:
        m_player.close();
        return;
    case PlayerCommand::Play:
        requireOpen(QStringLiteral("Play"));
        switch (m_player.play(from, to)) {
        case player::Ok:
            return;
        case player::NoServer:
            fail(ErrorNoSoundServer, QStringLiteral("Play: %1").arg(m_player.errorString()));
        default:
            fail(ErrorCannotPlay, QStringLiteral("Play: %1").arg(m_player.errorString()));
        }
    case PlayerCommand::Stop:
        requireOpen(QStringLiteral("Stop"));
        m_player.stop();
        return;
    case PlayerCommand::Prev:
        requireOpen(QStringLiteral("Prev"));
        m_player.rewind();
        return;
    }
}

void MediaPlayerHost::setCommand(const QString &word)
{
    const std::optional<PlayerCommand> named = commandNamed(word);
    if (!named) {
        // An unknown word is still a command given: it uses up From and To like any other.
        m_from.reset();
        m_to.reset();
        fail(ErrorUnknownCommand,
             QStringLiteral("\"%1\" is not a command of the media player").arg(word));
    }
    command(*named);
}

void MediaPlayerHost::setFrom(int ms)
{
    requireOpen(QStringLiteral("From"));
    if (ms < 0)
        fail(ErrorInvalidValue, QStringLiteral("From cannot be negative (%1)").arg(ms));
    m_from = ms;
}

void MediaPlayerHost::setTo(int ms)
{
    requireOpen(QStringLiteral("To"));
    if (ms < 0)
        fail(ErrorInvalidValue, QStringLiteral("To cannot be negative (%1)").arg(ms));
    m_to = ms;
}

std::optional<PlayerMode> MediaPlayerHost::mode() const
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

int MediaPlayerHost::mediaLength() const
{
    return clampedToInt(m_player.lengthMs());
}

int MediaPlayerHost::mediaPosition() const
{
    return clampedToInt(m_player.positionMs());
}

void MediaPlayerHost::setStatusInterval(int ms)
{
    if (m_player.setStatusInterval(ms) != player::Ok)
        fail(ErrorInvalidValue, QStringLiteral("StatusInterval cannot be negative (%1)").arg(ms));
}
