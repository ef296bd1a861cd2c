#pragma once

#include "app/hosts/player_command.h"
#include "app/hosts/player_mode.h"
#include "platform/ole/hresult.h"
#include "platform/player/media_player.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// MCI1: the media player control of the main window, through which the program plays its
// call files. It lies outside the window and is driven only through the members below, named
// after the control's own: FileName, Command, From, To, Mode, MediaLength, MediaPosition,
// StatusInterval, and the events CommandDone and StatusTick. All times are in milliseconds.
//
// A command or a put that cannot be carried out throws AutomationError with one of the codes
// below and a description that says why; reads never fail, but for a Mode a test makes
// unreadable. Everything runs on the GUI thread,
// and both events arrive there as events of their own, never from inside a call of the
// program's: a handler that sets a flag before a command has it set when that command's
// CommandDone comes.
class MediaPlayerHost : public QObject
{
    Q_OBJECT
public:
    // CommandDone codes.
    // It ran to its end, or to To.
    static constexpr int DoneCompleted = player::DoneCompleted;
    // A new Play took its place.
    static constexpr int DoneSuperseded = player::DoneSuperseded;
    // Stop, Prev, Close or Open cut it short.
    static constexpr int DoneAborted = player::DoneAborted;
    // The sound server died during it, or the file could no longer be read.
    static constexpr int DoneFailed = player::DoneFailed;

    // The errors thrown, as control errors.
    // Play, Stop, Prev, From or To with nothing open.
    static constexpr HRESULT ErrorNothingOpen = controlError(2001);
    // A command word that is none of the five.
    static constexpr HRESULT ErrorUnknownCommand = controlError(2002);
    // Open with no FileName, a file that is no WAVE file that can be played, or one that
    // did not open within the player's deadline.
    static constexpr HRESULT ErrorCannotOpen = controlError(2003);
    // Play with no sound server reachable, or one that did not answer in time.
    static constexpr HRESULT ErrorNoSoundServer = controlError(2004);
    // Play refused by the sound server, e.g. for a rate it cannot play.
    static constexpr HRESULT ErrorCannotPlay = controlError(2005);
    // A negative From, To or StatusInterval.
    static constexpr HRESULT ErrorInvalidValue = controlError(2006);

    // The player plays through the output backend active when it is created.
    explicit MediaPlayerHost(QObject *parent = nullptr);
    ~MediaPlayerHost() override;

    // FileName: the full path of the file the next Open opens. Setting it runs nothing.
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }

    // Command: runs one command at once.
    //   Open   opens FileName, stopped at its start, after closing what was open; needs no
    //          sound server, and holds the caller up for no longer than the player's open
    //          deadline. When it fails nothing is open.
    //   Close  closes what is open; with nothing open it does nothing and throws nothing.
    //   Play   plays from From, else from the position, to To, else to the end. While playing,
    //          Play without From or To goes on without a break. A range with nothing in it
    //          (To at or before From, or From at the end) plays nothing and reports
    //          CommandDone(1) at once. Without a sound server it throws and stays stopped.
    //   Stop   stops, keeping the position.
    //   Prev   stops and goes back to the start.
    // A play cut short by any of these reports its CommandDone with code 2 or 4.
    void command(PlayerCommand command);
    // Command as the control's text: the command's word, whatever its case and with space
    // around it; a word that is none of the five throws ErrorUnknownCommand.
    void setCommand(const QString &word);

    // From and To: start and end point of the next play. Setting them runs nothing; they are
    // held for the next command, whatever it is, and used up by it, so they apply to a Play
    // that follows at once and to nothing later. Points past the end count as the end. Throw
    // with nothing open, or for a negative time.
    void setFrom(int ms);
    void setTo(int ms);

    // Mode: nothing open, stopped or playing; none when it cannot be read, which is logged.
    std::optional<PlayerMode> mode() const;
    // For a test: where Mode's number comes from in place of the player; it may throw
    // AutomationError, and then Mode cannot be read. Unset: the player's own.
    void setModeSource(std::function<int()> source) { m_modeSource = std::move(source); }
    // MediaLength and MediaPosition of the open file, 0 with nothing open. While playing the
    // position is what is heard at that moment.
    int mediaLength() const;
    int mediaPosition() const;

    // ErrorMessage: why the last command that failed failed, or the last play that reported
    // CommandDone(8), in the player's words ("the sound server went away").
    const QString &errorMessage() const { return m_player.errorString(); }

    // StatusInterval: the period of StatusTick, 1000 until it is set; 0 stops the ticks.
    // Throws for a negative interval.
    int statusInterval() const { return m_player.statusInterval(); }
    void setStatusInterval(int ms);

signals:
    // Once for each play that ends, with the code of how it ended; for nothing else.
    void CommandDone(int code);
    // Every StatusInterval milliseconds while a file is open, playing or not.
    void StatusTick();

private:
    [[noreturn]] void fail(HRESULT code, const QString &description) const;
    void requireOpen(const QString &what) const;

    player::MediaPlayer m_player;
    QString m_fileName;
    std::optional<int> m_from;
    std::optional<int> m_to;
    std::function<int()> m_modeSource;
};
