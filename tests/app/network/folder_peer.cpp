// One studio's program over a shared calls folder, for the tests of several studios on one
// folder: the main window with the simulated capture device and player, offscreen, driven by
// lines on standard input and answering on standard output, one answer line per command line,
// ended by "." on a line of its own:
//     ondavox-folder-peer PROGRAM-FOLDER
//     list                 the rows: file name TAB the Sec cell
//     record | stop        Record and Stop, as the buttons do
//     rename NAME TAB TEXT renames the call for a description, as an edit does
//     delete NAME          deletes the call, the question answered Yes
//     play NAME            picks the row and presses Play
//     asked                the messages shown since the last "asked", one a line
//     mode                 the player's Mode
// The calls folder is the one the settings store names ([Folders] Calls); the settings are the
// XDG configuration folder's of the environment.
#include "app/calllog/call_log.h"
#include "app/hosts/g1.h"
#include "app/hosts/mci1.h"
#include "app/mainwindow/main_window.h"
#include "app/transport/transport_buttons.h"
#include "app/transport/transport_panel.h"
#include "platform/player/player_backend.h"
#include "platform/player/simulated_player_backend.h"
#include "platform/wavein/simulated_wave_in.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QSocketNotifier>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

constexpr int StepMs = 50;

int rowOf(const CallLog &log, const QString &name)
{
    for (std::size_t i = 0; i < log.callList().size(); ++i)
        if (log.callList()[i].CallFileName == name)
            return int(i);
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ondavox-folder-peer PROGRAM-FOLDER\n");
        return 2;
    }
    QApplication app(argc, argv);
    wavein::SimulatedDriver capture;
    wavein::setActiveDriver(&capture);
    player::SimulatedBackend output;
    player::setActiveBackend(&output);

    auto main = std::make_unique<MainWindow>(QString::fromLocal8Bit(argv[1]));
    QStringList asked;
    main->setAsker([&](const CallLogMessage &message) {
        asked << message.text;
        return message.buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok;
    });
    main->show();

    // The devices go on in time with the event loop.
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] {
        capture.step(StepMs);
        output.advance(StepMs);
    });
    clock.start(StepMs);

    CallLog &log = *main->callLog();
    CallGrid &grid = *main->G1();
    TransportPanel &panel = *main->pnlControl();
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
            panel.click(TransportCommand::Record);
        } else if (command == QLatin1String("stop")) {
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
