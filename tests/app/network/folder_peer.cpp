// One studio's program over a shared calls folder, for the tests of several studios on one
// folder: the main window with the simulated capture device and player, offscreen, driven by
// lines on standard input and answering on standard output, one answer line per command line,
// ended by "." on a line of its own:
//     ondavox-folder-peer PROGRAM-FOLDER [--calls FOLDER] [--level N] [--host-name NAME]
//       --calls FOLDER     stores FOLDER as the calls folder ([Folders] Calls) before the start
//       --level N          the capture delivers a square wave of level N (0 to 32767), so that
//                          a test can tell this studio's calls from another's by their samples
//       --host-name NAME   runs in a UTS namespace of its own under the host name NAME, as a
//                          program on another machine of the station would
//     list                 the rows: file name TAB the Sec cell
//     record | stop        Record and Stop, as the buttons do
//     rename NAME TAB TEXT renames the call for a description, as an edit does
//     delete NAME          deletes the call, the question answered Yes
//     play NAME            picks the row and presses Play
//     asked                the messages shown since the last "asked", one a line
//     mode                 the player's Mode
//     delivered            the frames the capture delivered from the last record to its stop
//     hold-lock            takes the calls folder's rename lock and keeps it: "held", or why not
//     release-lock         lets go of it
//     host                 the host name this program runs under
//     shown                what the window shows that is not a message: the caption over the
//                          time read-out (where NO FOLDER shows), then the window's title
// The calls folder is the one the settings store names ([Folders] Calls); the settings are the
// XDG configuration folder's of the environment.
#include "app/calllog/call_log.h"
#include "app/calllog/rename_lock.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/media_player_host.h"
#include "app/hosts/recorder.h"
#include "app/mainwindow/main_window.h"
#include "app/settings/setting_keys.h"
#include "app/transport/transport_buttons.h"
#include "app/transport/transport_panel.h"
#include "platform/player/player_backend.h"
#include "platform/player/simulated_player_backend.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/app/transport/panel_view.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTableView>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sched.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int StepMs = 50;

int rowOf(const CallLog &log, const QString &name)
{
    for (std::size_t i = 0; i < log.callList().size(); ++i)
        if (log.callList()[i].CallFileName == name)
            return int(i);
    return -1;
}

struct Options
{
    QString programFolder;
    QString callsFolder;
    int level = -1;
    QByteArray hostName;
};

std::optional<Options> readOptions(int argc, char **argv)
{
    if (argc < 2 || argc % 2 != 0)
        return std::nullopt;
    Options options{QString::fromLocal8Bit(argv[1]), {}, -1, {}};
    for (int i = 2; i < argc; i += 2) {
        const QByteArray name = argv[i];
        const QByteArray value = argv[i + 1];
        bool isNumber = true;
        if (name == "--calls")
            options.callsFolder = QString::fromLocal8Bit(value);
        else if (name == "--level")
            options.level = value.toInt(&isNumber);
        else if (name == "--host-name")
            options.hostName = value;
        else
            return std::nullopt;
        if (!isNumber)
            return std::nullopt;
    }
    return options;
}

// Another machine's program, as far as a host name tells: a UTS namespace of this process's
// own, under that name.
bool becomeHost(const QByteArray &name)
{
    if (::unshare(CLONE_NEWUTS) != 0 || ::sethostname(name.constData(), size_t(name.size())) != 0) {
        std::fprintf(stderr, "ondavox-folder-peer: cannot run as host %s: %s\n", name.constData(),
                     std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const std::optional<Options> options = readOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: ondavox-folder-peer PROGRAM-FOLDER [--calls FOLDER] "
                             "[--level N] [--host-name NAME]\n");
        return 2;
    }
    if (!options->hostName.isEmpty() && !becomeHost(options->hostName))
        return 1;
    QApplication app(argc, argv);
    if (!options->callsFolder.isEmpty() &&
        !settings_store::WriteSetting(setting_keys::Application, setting_keys::Folders,
                                      setting_keys::Calls, options->callsFolder)) {
        std::fprintf(stderr, "ondavox-folder-peer: cannot store the calls folder\n");
        return 1;
    }
    wavein::SimulatedDriver capture;
    if (options->level >= 0)
        capture.setLevel(options->level);
    wavein::setActiveDriver(&capture);
    player::SimulatedBackend output;
    player::setActiveBackend(&output);

    auto main = std::make_unique<MainWindow>(options->programFolder);
    QStringList asked;
    main->setAsker([&](const CallLogMessage &message) {
        asked << message.text;
        return message.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    main->show();

    // The devices go on in time with the event loop, the capture at the recorder's own rate
    // by the steady clock, so that a call's length is the time it was recorded.
    QTimer clock;
    QElapsedTimer sinceRecord;
    sinceRecord.start();
    qint64 stepped = 0;
    qint64 delivered = 0;
    bool recording = false;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        const qint64 rate = main->tapevine() ? main->tapevine()->samplesPerSec().value_or(0) : 0;
        const qint64 owed = rate * sinceRecord.elapsed() / 1000 - stepped;
        if (owed > 0) {
            capture.step(std::size_t(owed));
            stepped += owed;
            if (recording)
                delivered += owed;
        }
        output.advance(StepMs);
    });
    clock.start(StepMs);

    CallLog &log = *main->callLog();
    CallGrid &grid = *main->G1();
    TransportPanel &panel = *main->pnlControl();
    std::unique_ptr<RenameLock> lock;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            QApplication::quit();
            return;
        }
        const QString text = QString::fromStdString(line);
        const QString command = text.section(u' ', 0, 0);
        const QString argument = text.section(u' ', 1);
        QStringList answer;
        if (command == QLatin1String("list")) {
            const QAbstractItemModel &rows = *grid.view()->model();
            for (int row = 0; row < rows.rowCount(); ++row)
                answer << log.callList()[std::size_t(row)].CallFileName + u'\t' +
                              rows.index(row, 2).data().toString();
        } else if (command == QLatin1String("record")) {
            stepped = 0;
            delivered = 0;
            recording = true;
            sinceRecord.restart();
            panel.click(TransportCommand::Record);
        } else if (command == QLatin1String("stop")) {
            recording = false;
            panel.click(TransportCommand::Stop);
        } else if (command == QLatin1String("rename")) {
            const QString name = argument.section(u'\t', 0, 0);
            const CallLog::Renamed renamed = log.RenameCallFile(name, argument.section(u'\t', 1));
            answer << (renamed.refusal ? renamed.refusal->text : renamed.callFileName);
        } else if (command == QLatin1String("delete")) {
            grid.setCurrentRow(rowOf(log, argument));
            log.DeleteCurrentCall();
        } else if (command == QLatin1String("play")) {
            grid.setCurrentRow(rowOf(log, argument));
            log.PlayCurrentCall();
        } else if (command == QLatin1String("asked")) {
            answer = asked;
            asked.clear();
        } else if (command == QLatin1String("mode")) {
            if (const std::optional<PlayerMode> mode = main->MCI1()->mode())
                answer << QString::number(int(*mode));
        } else if (command == QLatin1String("delivered")) {
            answer << QString::number(delivered);
        } else if (command == QLatin1String("hold-lock")) {
            lock = std::make_unique<RenameLock>(QFile::encodeName(main->callsFolder()));
            answer << (lock->held() ? QStringLiteral("held")
                                    : QString::fromLocal8Bit(std::strerror(errno)));
        } else if (command == QLatin1String("release-lock")) {
            lock.reset();
        } else if (command == QLatin1String("shown")) {
            answer << panelView(panel).lblCurrentCaption->text() << main->windowTitle();
        } else if (command == QLatin1String("host")) {
            char name[256] = {};
            ::gethostname(name, sizeof name - 1);
            answer << QString::fromLocal8Bit(name);
        }
        for (const QString &a : answer)
            std::cout << a.toStdString() << '\n';
        std::cout << ".\n" << std::flush;
    });

    const int result = QApplication::exec();
    main.reset();
    player::setActiveBackend(nullptr);
    wavein::setActiveDriver(nullptr);
    return result;
}
