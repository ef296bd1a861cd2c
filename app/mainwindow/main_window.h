#pragma once

#include "app/hosts/recorder.h"

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <memory>

class CallLog;
class G1;
class Joystk1;
class MCI1;
class QAction;
class QFrame;
class QMenu;
class Transport;
class TransportPanel;

// Main: the call list in its panel, the transport panel below it, the menus, and the hidden
// hosts (player, recorder, joystick). Loading runs the start-up steps; closing the window runs
// the shutdown steps; File > Exit skips them.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // programFolder holds the calls folder, the help document and the recorder module.
    explicit MainWindow(const QString &programFolder, QWidget *parent = nullptr);
    MainWindow();
    ~MainWindow() override;

    const QString &programFolder() const { return m_programFolder; }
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

public slots:
    // Asked by a later start: bring this window to the front.
    void bringToFront();

signals:
    // The window was closed and its shutdown steps have run.
    void closed();
    // File > Exit: the program is to end at once.
    void exitRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildMenus();
    void load();
    void setUpGrid();
    void setUpCallLog();
    void setUpTransport();
    void applyRecordingSettings();
    void showOptions();
    void layOut();
    void shutDown();
    void showHelp();
    void showAbout();

    QString m_programFolder;
    std::unique_ptr<Tapevine1> m_tapevine;
    bool m_exiting = false;
    bool m_shutDown = false;
};
