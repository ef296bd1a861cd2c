#pragma once

#include "app/calllog/call_listing.h"
#include "app/calllog/call_log_message.h"
#include "app/hosts/hosts.h"
#include "app/hosts/recorder.h"
#include "app/settings/recording_settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class AboutWindow;
class CallFactsView;
class CallGrid;
class CallsFolderWatcher;
class CallLog;
class CallPublisher;
class ClipSaver;
class HelpWindow;
class JoystickHost;
class MediaPlayerHost;
class QAction;
class QFrame;
class QMenu;
class Transport;
class TransportPanel;
class TransportState;

// Main: the call list in its panel, the transport panel below it, the menus, and the hidden
// hosts (player, recorder, joystick). Loading runs the start-up steps; closing the window runs
// the shutdown steps, once the operator has said what becomes of a call being recorded;
// File > Exit skips them.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // programFolder holds the calls folder, the help document and the recorder module.
    explicit MainWindow(const QString &programFolder, QWidget *parent = nullptr);
    // firstList, the first call list read ahead of the window (while the splash shows), is
    // shown in place of a list read now; one of another folder than this run's calls folder is
    // passed over.
    MainWindow(const QString &programFolder, std::unique_ptr<CallListing> firstList,
               QWidget *parent = nullptr);
    // The program's own folder.
    explicit MainWindow(std::unique_ptr<CallListing> firstList = {});
    ~MainWindow() override;

    const QString &programFolder() const { return m_programFolder; }
    // The calls folder of this run: Calls in the program folder, or the one the settings name.
    QString callsFolder() const;
    // The recorder; none when its module could not be loaded.
    RecorderHost *tapevine() const { return m_tapevine.get(); }

    // The window's controls and hosts, by their design names.
    QFrame *pnlMain() const { return m_pnlMain; }
    CallGrid *G1() const { return m_grid; }
    TransportPanel *pnlControl() const { return m_panel; }
    JoystickHost *Joystk1() const { return m_joystick; }
    MediaPlayerHost *MCI1() const { return m_player; }
    QMenu *mnuFile() const { return m_mnuFile; }
    QAction *mnuSaveClip() const { return m_mnuSaveClip; }
    QAction *mnuSetup() const { return m_mnuSetup; }
    QAction *mnuExit() const { return m_mnuExit; }
    QAction *mnuContents() const { return m_mnuContents; }
    QAction *mnuAbout() const { return m_mnuAbout; }
    QTimer &tmrElapsed() { return m_tmrElapsed; }
    // The call list behind G1, with the routines that load, sort, show and open it.
    ::CallLog *callLog() const { return m_callLog; }
    // The handlers of the transport buttons, the slider, the player's notifications, the
    // record time, the keys and the triggers.
    ::Transport *transport() const { return m_transport; }
    // File > Save Selection as Clip... and the row menu's entry.
    ::ClipSaver *clipSaver() const { return m_clipSaver; }

    // Asks the operator, and says why a Record could not start: message boxes over this
    // window, unless a test answers in their place. The notes that want no answer (a call
    // waiting for the calls folder, a list that leaves calls out) then go to it too.
    void setAsker(CallLogAsker ask);
    // What publishes the calls recorded into this studio's spool to the calls folder.
    ::CallPublisher *callPublisher() const { return m_publisher; }

    // The program's trigger table: entry n - 1 holds the action of hardware trigger n. All
    // inactive until the recording settings are first applied, which alone write it; the
    // joystick's button handler reads it.
    TriggerTable &TriggerAssignments() { return m_recordingSettings.triggers; }

public slots:
    // Asked by a later start: bring this window to the front.
    void bringToFront();
    // File > Exit, also what the session asks for when it ends the program (log-out, a
    // terminal's Ctrl+C): the program is to end at once, without the shutdown steps.
    void exitProgram();
    // Lets go of the recorder, which completes a call still being recorded under its start
    // name, as when the window goes after File > Exit; nothing records afterwards. For a
    // program that must end without returning to its event loop (its display went away).
    void releaseRecorder();

signals:
    // The window was closed and its shutdown steps have run.
    void closed();
    // File > Exit: the program is to end at once.
    void exitRequested();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void load();
    void setUpGrid();
    void setUpPublisher();
    void setUpCallLog();
    // The first call list into the call log, and the watcher that has followed the folder since
    // it was listed.
    CallsFolderWatcher *showFirstList();
    void setUpTransport();
    void setUpClips();
    void showOptions();
    // The recording settings this run uses, to the recorder (if any), the trigger table and the
    // format caption under Record.
    void applyRecordingSettings(const RecordingSettings &settings);
    // Done in the Options dialog: stored, and applied whether the store took them or not.
    void takeRecordingSettings(const RecordingSettings &chosen);
    void applyOuterSizeRules();
    void layOut(int clientHeight);
    std::optional<bool> askToDiscardRecording();
    void shutDown(bool discardRecording);
    void showHelp();
    void showAbout();

    QString m_programFolder;
    // The first call list, read ahead of the window, until the call log takes it.
    std::unique_ptr<CallListing> m_firstList;
    // The calls folder of this run: the settings' choice when the window loaded.
    QString m_callsFolder;
    QFrame *m_pnlMain = nullptr;
    CallGrid *m_grid = nullptr;
    TransportPanel *m_panel = nullptr;
    // The transport's mode and which commands can be given: the panel paints it, the keys and
    // the triggers ask it.
    TransportState *m_transportState = nullptr;
    JoystickHost *m_joystick = nullptr;
    MediaPlayerHost *m_player = nullptr;
    QMenu *m_mnuFile = nullptr;
    QAction *m_mnuSaveClip = nullptr;
    QAction *m_mnuSetup = nullptr;
    QAction *m_mnuExit = nullptr;
    QMenu *m_mnuHelp = nullptr;
    QAction *m_mnuContents = nullptr;
    QAction *m_mnuAbout = nullptr;
    QTimer m_tmrElapsed;
    ::CallLog *m_callLog = nullptr;
    ::Transport *m_transport = nullptr;
    // The open call's shape on the slider and its loudness on the total length.
    ::CallFactsView *m_callFacts = nullptr;
    ::ClipSaver *m_clipSaver = nullptr;
    CallLogAsker m_ask;
    // Shows a note that wants no answer: a box that is not modal, unless a test answers.
    CallLogTeller m_tell;
    ::CallPublisher *m_publisher = nullptr;
    // Whether calls are recorded into the spool and published: the calls folder is a share.
    bool m_spoolCalls = false;
    // What this run records with, its trigger table among them: what the store held at start,
    // then what the operator last chose, stored or not.
    RecordingSettings m_recordingSettings;
    std::unique_ptr<RecorderHost> m_tapevine;
    // The hosted controls as the call log and the transport reach them.
    Hosts m_hosts;
    QPointer<AboutWindow> m_about;
    QPointer<HelpWindow> m_help;
    // A maximised state has been handed back and the window manager has yet to restore the
    // window.
    bool m_maximiseHandedBack = false;
    bool m_exiting = false;
    bool m_shutDown = false;
};
