#include "app/mainwindow/main_window.h"

#include "app/log_categories.h"
#include "app/program_step.h"

#include "app/accessibility/announcer.h"
#include "app/calllog/call_listing.h"
#include "app/calllog/call_log.h"
#include "app/calllog/call_publisher.h"
#include "app/calllog/call_recovery.h"
#include "app/calllog/calls_folder.h"
#include "app/calllog/calls_folder_watcher.h"
#include "app/calllog/column_texts.h"
#include "app/calllog/shared_folder.h"
#include "app/clip/call_facts_view.h"
#include "app/clip/clip_saver.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/joystick_host.h"
#include "app/hosts/media_player_host.h"
#include "app/mainwindow/about_window.h"
#include "app/mainwindow/folder_answer_watch.h"
#include "app/mainwindow/help_window.h"
#include "app/mainwindow/seconds_column.h"
#include "app/settings/calls_folder_setting.h"
#include "app/settings/options_dialog.h"
#include "app/settings/recording_settings.h"
#include "app/settings/trash_settings.h"
#include "app/settings/window_placement.h"
#include "app/transport/idle_input_level.h"
#include "app/transport/key_preview.h"
#include "app/transport/transport.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_state.h"
#include "app/twips.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QResizeEvent>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace {

// The title while the calls folder does not answer.
const QString NotCurrentTitle =
    QStringLiteral("Ondavox - the calls folder does not answer; the list is not current");

// The window's fixed width, its least height, and what the layout keeps below the call list.
constexpr int WindowWidth = 6100;
constexpr int WindowMinHeight = 4215;
constexpr int BelowList = 2600;

const QColor LightGrey(0xC0, 0xC0, 0xC0);
// The word that names the window's placement settings.
const QString WindowTag = QStringLiteral("Main");

} // namespace

MainWindow::MainWindow(std::unique_ptr<CallListing> firstList)
    : MainWindow(QCoreApplication::applicationDirPath(), std::move(firstList))
{
}

MainWindow::MainWindow(const QString &programFolder, QWidget *parent)
    : MainWindow(programFolder, nullptr, parent)
{
}

MainWindow::MainWindow(const QString &programFolder, std::unique_ptr<CallListing> firstList,
                       QWidget *parent)
    : QMainWindow(parent), m_programFolder(programFolder), m_firstList(std::move(firstList))
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Ondavox"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setProperty("Tag", WindowTag);
    QPalette grey = palette();
    grey.setColor(QPalette::Window, LightGrey);
    setPalette(grey);
    setAutoFillBackground(true);

    auto *client = new QWidget(this);
    setCentralWidget(client);
    // The controls follow the client area's height whenever it changes, whatever changed it.
    client->installEventFilter(this);
    resize(twipsToPixels(5985), twipsToPixels(7800));

    m_pnlMain = new QFrame(client);
    m_pnlMain->setObjectName(QStringLiteral("pnlMain"));
    m_pnlMain->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_pnlMain->setGeometry(twipsRect(90, 0, 5805, 4065));
    m_grid = new CallGrid(m_pnlMain);
    m_grid->setObjectName(QStringLiteral("G1"));
    m_grid->view()->setAccessibleName(QStringLiteral("Calls"));
    m_grid->setEditorName(QStringLiteral("Description"));
    m_grid->move(twipsToPixels(30), twipsToPixels(30));
    m_grid->setWidth(5715);
    m_grid->setHeight(4005);

    m_transportState = new TransportState(this);
    m_panel = new TransportPanel(*m_transportState, client);
    m_panel->setObjectName(QStringLiteral("pnlControl"));
    m_panel->move(twipsToPixels(90), twipsToPixels(4110));

    // The player lies outside the window: the program plays calls only through its members.
    m_player = new MediaPlayerHost(this);
    m_player->setObjectName(QStringLiteral("MCI1"));
    m_transportState->setPlayerModeReader([this] { return m_player->mode(); });

    m_joystick = new JoystickHost(this);
    m_joystick->setObjectName(QStringLiteral("Joystk1"));

    m_tmrElapsed.setInterval(102);
    m_ask = messageBoxAsker(this);
    m_tell = messageBoxTeller(this);

    buildMenus();
    load();
}

MainWindow::~MainWindow() = default;

QString MainWindow::callsFolder() const
{
    return m_callsFolder;
}

void MainWindow::buildMenus()
{
    m_mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    m_mnuSaveClip = m_mnuFile->addAction(QStringLiteral("&Save Selection as Clip..."));
    m_mnuSaveClip->setObjectName(QStringLiteral("mnuSaveClip"));
    m_mnuSaveClip->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // A clip is cut from the call the player has open, never while a call records: offered
    // only where it can be saved, so that a screen reader does not offer a command that can
    // only refuse.
    m_mnuSaveClip->setEnabled(false);
    connect(m_transportState, &TransportState::changed, m_mnuSaveClip, [this] {
        m_mnuSaveClip->setEnabled(m_transportState->mode() != TransportMode::Record &&
                                  m_player->mode().value_or(PlayerMode::NotOpen) !=
                                      PlayerMode::NotOpen);
    });
    m_mnuSetup = m_mnuFile->addAction(QStringLiteral("&Options"));
    m_mnuSetup->setObjectName(QStringLiteral("mnuSetup"));
    m_mnuExit = m_mnuFile->addAction(QStringLiteral("E&xit"));
    m_mnuExit->setObjectName(QStringLiteral("mnuExit"));
    m_mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    m_mnuContents = m_mnuHelp->addAction(QStringLiteral("&Help Contents"));
    m_mnuContents->setObjectName(QStringLiteral("mnuContents"));
    m_mnuAbout = m_mnuHelp->addAction(QStringLiteral("&About"));
    m_mnuAbout->setObjectName(QStringLiteral("mnuAbout"));

    connect(m_mnuExit, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(m_mnuSaveClip, &QAction::triggered, this,
            [this] { m_clipSaver->SaveSelectionAsClip(); });
    connect(m_mnuSetup, &QAction::triggered, this, &MainWindow::showOptions);
    connect(m_mnuContents, &QAction::triggered, this, &MainWindow::showHelp);
    connect(m_mnuAbout, &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::load()
{
    QString why;
    m_tapevine =
        RecorderHost::create(m_programFolder + QStringLiteral("/libtapevine.so"), this, &why);
    if (!m_tapevine)
        qCWarning(lcMainWindow) << "no recorder:" << why;
    m_hosts.grid = m_grid;
    m_hosts.player = m_player;
    m_hosts.recorder = m_tapevine.get();

    RestoreWindowPosition(this, WindowTag);
    // With the size rules in force first, a stored size they correct is corrected as it is
    // applied, as a drag by the operator would be.
    applyOuterSizeRules();
    RestoreWindowSize(this, WindowTag, WindowWidth, 8000);

    applyRecordingSettings(storedRecordingSettings());

    const CallsFolderChoice folder = chosenCallsFolder(m_programFolder);
    m_callsFolder = folder.path;
    // An existing folder, or one that cannot be made, is passed over. One made here is for its
    // owner and the owner's group only, since calls are private. A folder the settings name is
    // never made: missing, it is a share not mounted, and calls recorded to a folder made at its
    // mount point would be hidden by the share once it is back.
    if (!folder.stored && !QDir(callsFolder()).exists()) {
        if (!QDir().mkdir(callsFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup))
            qCDebug(lcMainWindow) << "cannot make the calls folder" << callsFolder();
        // Read before the folder was there: an empty list, its watcher watching nothing.
        m_firstList.reset();
    }
    m_joystick->setEnabled(true);
    setUpGrid();
    // Decided once: a folder's file system does not change under a running program, and
    // asking a share that hangs at every Record would hold up the window.
    m_spoolCalls = isSharedFileSystem(callsFolder());
    setUpPublisher();
    setUpCallLog();
    setUpTransport();
    // Calls left in the spool by the last run, finished or cut off, go to the folder now.
    m_publisher->start();
    setUpClips();
    m_transportState->setMode(TransportMode::Stop);
    // Once, when the window is up: Record says so again, each time, until the folder is back.
    if (const std::optional<QString> problem = callsFolderProblem(callsFolder()))
        QTimer::singleShot(0, this, [this, text = *problem] {
            m_ask(CallLogMessage{QMessageBox::Warning, QStringLiteral("Ondavox"), text,
                                 QMessageBox::Ok, QMessageBox::Ok});
        });
}

void MainWindow::applyRecordingSettings(const RecordingSettings &settings)
{
    m_recordingSettings = settings;
    m_recordingSettings.triggers = triggerTableOf(settings);
    const RecordFormat format = ApplyRecordingSettings(m_tapevine.get(), m_recordingSettings);
    m_panel->showRecordingFormat(format.caption, format.inWords);
}

void MainWindow::takeRecordingSettings(const RecordingSettings &chosen)
{
    const settings_store::WriteResult stored = storeRecordingSettings(chosen);
    applyRecordingSettings(chosen);
    if (stored.saved())
        return;
    // The next start reads the store again, so the operator must know the choice ends with
    // this run.
    qCWarning(lcSettings).noquote() << "the recording settings could not be saved:" << stored.error;
    m_tell(CallLogMessage{
        QMessageBox::Warning, QStringLiteral("Ondavox"),
        QStringLiteral("The recording settings could not be saved. Ondavox uses them until it "
                       "ends; the next start takes those saved before.\n\n%1")
            .arg(stored.error),
        QMessageBox::Ok, QMessageBox::Ok});
}

void MainWindow::setUpGrid()
{
    programStep(lcMainWindow, "grid set-up", [&] {
        m_grid->setColumnCount(3);
        // Date & Time and Sec show every text they can be given whole: each keeps its width
        // where the font allows, and takes what more it needs from Description, since the
        // window keeps its width.
        const int stampWidth = std::max(
            2100, m_grid->cellWidthFor(widestCallDateText(QLocale(), m_grid->fontMetrics())));
        const int secondsWidth = std::max(
            700, m_grid->cellWidthFor(widestCallLengthText(QLocale(), m_grid->fontMetrics())));
        G1Column description = m_grid->Column(0);
        description.setCaption(QStringLiteral("Description"));
        description.setWidth(m_grid->Width() - 560 - stampWidth - secondsWidth);
        description.setLocked(false);
        G1Column stamp = m_grid->Column(1);
        stamp.setCaption(QStringLiteral("Date & Time"));
        stamp.setWidth(stampWidth);
        stamp.setLocked(true);
        G1Column seconds = m_grid->Column(2);
        seconds.setCaption(QStringLiteral("Sec"));
        seconds.setWidth(secondsWidth);
        seconds.setAlignment(1);
        seconds.setLocked(true);
        seconds.setUnit(QStringLiteral("seconds"));
    });
}

void MainWindow::setAsker(CallLogAsker ask)
{
    m_ask = std::move(ask);
    m_tell = [this](const CallLogMessage &message) { m_ask(message); };
}

void MainWindow::setUpPublisher()
{
    // The calls recorded here wait in this studio's spool for the folder, whichever it is: a
    // call whose local folder went under it waits there too.
    m_publisher = new CallPublisher(CallSpool(m_callsFolder), this);
    m_publisher->setShareOnly(m_spoolCalls);
    connect(m_publisher, &CallPublisher::published, this, [this](const QString &name) {
        qCInfo(lcMainWindow) << "the call" << name << "is in the calls folder";
        m_callLog->FollowFolder();
    });
    connect(m_publisher, &CallPublisher::waiting, this,
            [this](const QString &name, const QString &reason) {
                const QString text = waitingCallText({name, reason}, m_publisher->spool());
                qCWarning(lcMainWindow).noquote() << text;
                m_tell(CallLogMessage{QMessageBox::Information, QStringLiteral("Ondavox"), text,
                                      QMessageBox::Ok, QMessageBox::Ok});
                m_callLog->FollowFolder();
            });
}

void MainWindow::setUpCallLog()
{
    CallLogContext context;
    context.callsFolder = m_callsFolder;
    context.window = this;
    context.ask = [this](const CallLogMessage &message) { return m_ask(message); };
    context.tell = [this](const CallLogMessage &message) { m_tell(message); };
    context.publisher = m_publisher;
    m_callLog = new CallLog(m_hosts, std::move(context), this);
    m_callLog->connectGrid();
    connect(m_callLog, &CallLog::callOpened, m_panel, &TransportPanel::showOpenedCall);
    connect(m_callLog, &CallLog::playerClosed, m_panel, &TransportPanel::showPlayerClosed);
    // Calls that keep a selection show it beside their length, in a wider Sec column.
    const auto fitSeconds = [this] { fitSecondsColumn(*m_grid, m_callLog->library().anyKept()); };
    connect(&m_callLog->library(), &CallLibrary::changed, this, fitSeconds);
    connect(&m_callLog->library(), &CallLibrary::selectionChanged, this, fitSeconds);
    // The first list, by description; no call is opened until the operator picks one.
    CallsFolderWatcher *watcher = showFirstList();
    // Calls cut off by a crash or a kill are made whole before anything but their names is
    // read: the repair writes in place and keeps their names, so the list stays right and the
    // watcher hears nothing of it, and the list's own listing has found those still under a
    // start name, so a full folder is not listed twice.
    QStringList unfinished;
    for (const QString &name : m_callLog->library().unfinished())
        if (!m_callLog->library().waitsInSpool(name))
            unfinished << name;
    recoverCallFiles(m_callsFolder, unfinished);
    // The trash keeps its calls for the days Options sets, and calls past the age it sets go
    // to it: looked at once a start.
    const TrashSettings trash = ReadTrashSettings();
    m_callLog->EmptyTrash(trash.keepDays);
    m_callLog->AgeOutCalls(trash.ageOutDays);
    // Other studios over a shared folder, and anyone by hand, change it too.
    connect(watcher, &CallsFolderWatcher::changed, m_callLog, &CallLog::FollowFolder);
    // Changed while the first list was read or waited to be shown.
    if (m_firstList && m_firstList->heardChange())
        m_callLog->FollowFolder();
    m_firstList.reset();
    // A folder that does not answer leaves the list as it last read it: the title says so
    // until the folder answers again, and the list is then read afresh.
    auto *answers = new FolderAnswerWatch(m_callsFolder, m_spoolCalls, this);
    connect(answers, &FolderAnswerWatch::wentAway, this, [this](const QString &reason) {
        qCWarning(lcMainWindow).noquote()
            << "the calls folder" << m_callsFolder << "does not answer"
            << (reason.isEmpty() ? QStringLiteral("(no answer)") : u'(' + reason + u')')
            << "- the list is not current";
        setWindowTitle(NotCurrentTitle);
        announce(this, NotCurrentTitle);
    });
    connect(answers, &FolderAnswerWatch::cameBack, this, [this] {
        qCWarning(lcMainWindow) << "the calls folder" << m_callsFolder << "answers again";
        setWindowTitle(QStringLiteral("Ondavox"));
        announce(this, QStringLiteral("The calls folder answers again"));
        m_callLog->FollowFolder();
    });
}

CallsFolderWatcher *MainWindow::showFirstList()
{
    if (m_firstList && m_firstList->folder() != m_callsFolder)
        m_firstList.reset();
    if (!m_firstList) {
        m_callLog->library().reload();
        return new CallsFolderWatcher(m_callsFolder, this);
    }
    // Read while the splash showed; a folder slower than the splash is waited for, so that
    // the window never shows an empty list of a folder that has calls.
    const bool waits = !m_firstList->isDone();
    if (waits)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_callLog->library().adopt(m_firstList->takeList());
    if (waits)
        QApplication::restoreOverrideCursor();
    CallsFolderWatcher *watcher = m_firstList->takeWatcher().release();
    watcher->setParent(this);
    return watcher;
}

void MainWindow::setUpTransport()
{
    TransportContext context;
    context.callsFolder = m_callsFolder;
    context.spoolCalls = m_spoolCalls;
    context.publisher = m_publisher;
    context.panel = m_panel;
    context.state = m_transportState;
    context.callLog = m_callLog;
    context.tmrElapsed = &m_tmrElapsed;
    context.triggers = &m_recordingSettings.triggers;
    context.ask = [this](const CallLogMessage &message) { return m_ask(message); };
    m_transport = new Transport(m_hosts, std::move(context), this);
    m_transport->connectHosts(m_joystick);
    new IdleInputLevel(m_hosts, *m_panel, this);
    connect(m_callLog, &CallLog::playRequested, m_transport,
            [this] { m_transport->pressIfEnabled(TransportCommand::Play); });
    // The window sees every key before the control with the focus does; the Options dialog
    // and the About window keep theirs.
    new KeyPreview(this, [this](int key) { m_transport->KeyDown(key); });
}

void MainWindow::setUpClips()
{
    m_callFacts = new CallFactsView(this);
    connect(m_callLog, &CallLog::callOpened, m_callFacts,
            [this](const OpenedCall &call) { m_callFacts->callOpened(call.path); });
    connect(m_callLog, &CallLog::playerClosed, m_callFacts, &CallFactsView::callClosed);
    connect(m_callFacts, &CallFactsView::shapeChanged, m_panel, &TransportPanel::showCallShape);
    connect(m_callFacts, &CallFactsView::loudnessChanged, m_panel, &TransportPanel::showLoudness);
    ClipContext context;
    context.callsFolder = m_callsFolder;
    context.callLog = m_callLog;
    context.ask = [this](const CallLogMessage &message) { return m_ask(message); };
    context.window = this;
    m_clipSaver = new ClipSaver(m_hosts, std::move(context), this);
    connect(m_callLog, &CallLog::clipRequested, m_clipSaver, &ClipSaver::SaveCurrentRowAsClip);
}

// Made afresh every time, so it shows the settings in use now; Done stores and applies at once.
void MainWindow::showOptions()
{
    OptionsDialog setup(
        m_recordingSettings,
        [this](const RecordingSettings &chosen) { takeRecordingSettings(chosen); }, this,
        m_programFolder);
    setup.exec();
}

void MainWindow::bringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void MainWindow::exitProgram()
{
    // None of the shutdown steps: the recorder completes a running recording when it is
    // destroyed with the window, under its start name.
    m_exiting = true;
    emit exitRequested();
}

void MainWindow::releaseRecorder()
{
    m_hosts.recorder = nullptr;
    m_tapevine.reset();
}

bool MainWindow::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowStateChange && isMaximized()) {
        // The window cannot be maximised. Some window managers (openbox among them) offer it
        // for any window whose height can change, whatever its hints say, so the state they
        // give is handed straight back and they restore the size the window had.
        m_maximiseHandedBack = true;
        setWindowState(windowState() & ~Qt::WindowMaximized);
        return handled;
    }
    switch (event->type()) {
    case QEvent::Show:
        // The window manager's frame arrives with the window's first exposure, which only the
        // window's handle hears of.
        windowHandle()->removeEventFilter(this);
        windowHandle()->installEventFilter(this);
        applyOuterSizeRules();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::ActivationChange:
        // Each may be the first sign that the window manager has framed the window, or has
        // framed it anew.
        applyOuterSizeRules();
        break;
    default:
        break;
    }
    if (event->type() == QEvent::WindowStateChange && !isMinimized())
        layOut(centralWidget()->height());
    return handled;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        applyOuterSizeRules();
    } else if (watched == windowHandle() && event->type() == QEvent::WindowStateChange &&
               m_maximiseHandedBack && !(windowHandle()->windowStates() & Qt::WindowMaximized)) {
        // The window manager tells that it has restored the window: its frame is the normal
        // one again.
        m_maximiseHandedBack = false;
        applyOuterSizeRules();
    } else if (watched == centralWidget() && event->type() == QEvent::Resize && !isMinimized()) {
        layOut(static_cast<QResizeEvent *>(event)->size().height());
    }
    return QMainWindow::eventFilter(watched, event);
}

// The sizes are the window's outer sizes, as the operator sees them: the frame the window
// manager adds is taken off to get the widget's own. Equal least and greatest widths keep the
// width where it is, and tell the window manager that the window cannot be widened, so most
// offer no maximise button; one that maximises it all the same has the state handed back (see
// event()).
void MainWindow::applyOuterSizeRules()
{
    // A maximised window loses its borders, and a resize would end the maximised state: the
    // rules hold for the normal window only.
    if (windowState() != Qt::WindowNoState)
        return;
    // Nor while a maximised state handed back is still the window manager's: the frame it
    // reports is the maximised one, and a resize asked of it now would be taken as the size and
    // place to restore.
    if (m_maximiseHandedBack)
        return;
    // Asked of the window each time: the widget's own idea of its frame is brought up to date
    // only when the window moves or is resized.
    const QMargins margins = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
    const int width = twipsToPixels(WindowWidth) - frame.width();
    if (minimumWidth() != width || maximumWidth() != width)
        setFixedWidth(width);
    const int leastHeight = twipsToPixels(WindowMinHeight) - frame.height();
    if (minimumHeight() != leastHeight) {
        // A window held at the least height, by the operator or by a stored height below it,
        // stays there as the frame changes.
        const bool atLeastHeight = height() <= minimumHeight();
        setMinimumHeight(leastHeight);
        if (atLeastHeight)
            resize(width, leastHeight);
    }
    // The hints bind only a window manager that honours them: a tiling one, or none at all,
    // may give the window any size. It is set right as a drag by the operator would be.
    if (this->width() != width || height() < leastHeight)
        resize(width, std::max(height(), leastHeight));
}

// Lays the controls out for a client area clientHeight pixels high: the height it has been
// given, which may be newer than what the window reports while it is being resized.
void MainWindow::layOut(int clientHeight)
{
    const int panelHeight = pixelsToTwips(clientHeight) - BelowList;
    m_pnlMain->resize(m_pnlMain->width(), twipsToPixels(panelHeight));
    m_grid->setHeight(panelHeight - 100);
    m_panel->move(m_panel->x(), twipsToPixels(m_grid->Height() + 130));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!m_exiting && !m_shutDown) {
        const std::optional<bool> discard = askToDiscardRecording();
        // An ending signal heard while the question was open ends the program as Exit does.
        if (!discard || m_exiting) {
            event->ignore();
            return;
        }
        shutDown(*discard);
    }
    QMainWindow::closeEvent(event);
    emit closed();
}

// One slip of the close box must not lose a live call: the default keeps the window open and
// the recording running. Keeping the call completes it and names it as Stop does. None: the
// window stays open.
std::optional<bool> MainWindow::askToDiscardRecording()
{
    if (!m_tapevine || !m_tapevine->recording().value_or(false))
        return false;
    const QMessageBox::StandardButton answer = m_ask(CallLogMessage{
        QMessageBox::Warning, QStringLiteral("Ondavox"),
        QStringLiteral("A call is being recorded.\n\nSave keeps the call and closes Ondavox; "
                       "Discard deletes the call and closes Ondavox; Cancel goes on "
                       "recording."),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel});
    switch (answer) {
    case QMessageBox::Save: {
        const EndedCall ended = m_transport->recorder().StopRecording();
        m_tmrElapsed.stop();
        for (const CallLogMessage &notice : ended.notices)
            m_ask(notice);
        return false;
    }
    case QMessageBox::Discard:
        return true;
    default:
        return std::nullopt;
    }
}

void MainWindow::shutDown(bool discardRecording)
{
    m_shutDown = true;
    // A call still being recorded is discarded when the operator said so; one kept whose
    // recorder could not stop is completed when the recorder goes, as at Exit. Each step goes
    // on past a failure of the one before: a recorder that cannot stop still has its
    // unfinished file deleted.
    if (discardRecording && m_tapevine && m_tapevine->recording().value_or(false)) {
        programStep(lcMainWindow, "stopping the recording", [&] { m_tapevine->recordStop(); });
        const QString unfinished = m_tapevine->fileName().value_or(QString());
        if (!unfinished.isEmpty() && !QFile::remove(unfinished))
            qCDebug(lcMainWindow) << "cannot delete the unfinished call" << unfinished;
        m_tmrElapsed.stop();
        QCoreApplication::processEvents();
    }
    m_joystick->setEnabled(false);
    SaveWindowPosition(this, WindowTag);
    SaveWindowSize(this, WindowTag);
}

// The help document opens in the desktop's viewer from its file URL: no shell and no command
// line are built from the path. A desktop without a viewer gets the program's own window.
void MainWindow::showHelp()
{
    const QString document = m_programFolder + QStringLiteral("/Ondavox.html");
    if (!QFileInfo(document).isReadable()) {
        qCDebug(lcMainWindow) << "no help document" << document;
        return;
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(document)))
        return;
    qCDebug(lcMainWindow) << "no viewer for" << document << "; showing it in a window of ours";
    if (!m_help)
        m_help = new HelpWindow(document, this);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

// One About window at a time: asked again, the open one comes to the front.
void MainWindow::showAbout()
{
    if (!m_about)
        m_about = new AboutWindow(this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}
