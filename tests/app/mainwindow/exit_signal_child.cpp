// The program's main window in a process of its own, with a recording running, for the tests of
// the session's end, by its ending signals or its display going away, and of the file-size
// limit:
//     ondavox-exit-signal-child PROGRAM-FOLDER
// It starts the recording the program would start, says "recording NAME" on standard output,
// and then runs until a signal or the lost display ends it the way it ends the program.
#include "app/hosts/recorder.h"
#include "app/mainwindow/exit_signals.h"
#include "app/mainwindow/file_size_signal.h"
#include "app/mainwindow/lost_display.h"
#include "app/mainwindow/main_window.h"
#include "platform/wavein/simulated_wave_in.h"

#include <QApplication>
#include <QFile>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ondavox-exit-signal-child PROGRAM-FOLDER\n");
        return 2;
    }
    // As the program starts.
    ignoreFileSizeSignal();
    QApplication app(argc, argv);
    wavein::SimulatedDriver sim;
    wavein::setActiveDriver(&sim);

    // As the program wires them.
    auto main = std::make_unique<MainWindow>(QString::fromLocal8Bit(argv[1]));
    LostDisplay lostDisplay([&] { main->releaseRecorder(); });
    ExitSignals endingSignals;
    QObject::connect(&endingSignals, &ExitSignals::received, main.get(), &MainWindow::exitProgram);
    QObject::connect(main.get(), &MainWindow::closed, &app, &QApplication::quit);
    QObject::connect(main.get(), &MainWindow::exitRequested, &app, [] { QApplication::exit(0); });
    main->show();

    if (!endingSignals.isInstalled() || !main->tapevine())
        return 3;
    const QString name = main->callsFolder() + QStringLiteral("/NEW » 961231235959 .wav");
    DispatchClient &rec = main->tapevine()->dispatch();
    rec.put(RecorderHost::FileName, Variant::fromText(name));
    rec.call(RecorderHost::RecordStart);
    for (int i = 0; i < 10; ++i) {
        sim.step(400);
        QCoreApplication::sendPostedEvents();
    }
    std::printf("recording %s\n", QFile::encodeName(name).constData());
    std::fflush(stdout);

    const int result = QApplication::exec();
    main.reset();
    wavein::setActiveDriver(nullptr);
    return result;
}
