#pragma once

#include "app/calllog/call_log_message.h"
#include "app/hosts/recorder.h"
#include "app/settings/trigger_assignments.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class AboutWindow;
class CallLog;
class G1;
class HelpWindow;
class Joystk1;
class MCI1;
class QAction;
class QFrame;
class QMenu;
class Transport;
class TransportPanel;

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
    MainWindow();
    ~MainWindow() override;

    const QString &programFolder() const { return m_programFolder; }
    // The calls folder of this run: Calls in the program folder, or the one the settings name.
    QString callsFolder() const;
    // The recorder; none when its module could not be loaded.
    Tapevine1 *tapevine() const { return m_tapevine.get(); }

    QFrame *pnlMain;
    ::G1 *G1;
    TransportPanel *pnlControl;
    ::Joystk1 *Joystk1;
    ::MCI1 *MCI1;
    QMenu *mnuFile;
    QAction *mnuSetup;
    QAction *mnuExit;
    QMenu *mnuHelp;
    QAction *mnuContents;
    QAction *mnuAbout;
    QTimer tmrElapsed;
    // The call list behind G1, with the routines that load, sort, show and open it.
    ::CallLog *callLog = nullptr;
    // The handlers of the transport buttons, the slider, the player's notifications, the
    // record time, the keys and the triggers.
    ::Transport *transport = nullptr;

    // Asks the operator, and says why a Record could not start: message boxes over this
    // window, unless a test answers in their place.
    CallLogAsker ask;

    // The program's trigger table: entry n - 1 holds the action of hardware trigger n. All
    // inactive until the recording settings are first applied; the Options dialog writes it,
    // the joystick's button handler reads it.
    TriggerTable TriggerAssignments{};

    // ApplyRecordingSettings for this window: its recorder (if any), its trigger table, and
    // the format caption under Record.
    void applyRecordingSettings();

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
    void setUpCallLog();
    void setUpTransport();
    void showOptions();
    void applyOuterSizeRules();
    void layOut(int clientHeight);
    std::optional<bool> askToDiscardRecording();
    void shutDown(bool discardRecording);
    void showHelp();
    void showAbout();

    QString m_programFolder;
    // The calls folder of this run: the settings' choice when the window loaded.
    QString m_callsFolder;
    std::unique_ptr<Tapevine1> m_tapevine;
    QPointer<AboutWindow> m_about;
    QPointer<HelpWindow> m_help;
    // A maximised state has been handed back and the window manager has yet to restore the
    // window.
    bool m_maximiseHandedBack = false;
    bool m_exiting = false;
    bool m_shutDown = false;
};
