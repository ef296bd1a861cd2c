// Ondavox: the splash window first; its timer brings up the main window. A second start only
// brings the running instance's window to the front. The session's ending signals, and its
// display going away, end the program as File > Exit does.
#include "app/mainwindow/exit_signals.h"

#include "app/calllog/call_listing.h"
#include "app/log_categories.h"
#include "app/mainwindow/file_size_signal.h"
#include "app/mainwindow/graphical_session.h"
#include "app/mainwindow/lost_display.h"
#include "app/mainwindow/main_window.h"
#include "app/mainwindow/single_instance.h"
#include "app/mainwindow/splash_window.h"
#include "app/pictures.h"
#include "app/settings/calls_folder_setting.h"

#include <QApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>
#include <optional>

int main(int argc, char **argv)
{
    // Before anything, threads included: a call file at the file-size limit is a full disk, not
    // the end of the program.
    ignoreFileSizeSignal();
    std::optional<GraphicalSessionGuard> needsDisplay(std::in_place);
    QApplication app(argc, argv);
    needsDisplay.reset();
    QApplication::setApplicationName(QStringLiteral("Ondavox"));
    QApplication::setApplicationVersion(QStringLiteral(ONDAVOX_VERSION));
    QApplication::setWindowIcon(windowIcon());
    // The splash closes before the main window is the only window; ending then is wrong.
    QApplication::setQuitOnLastWindowClosed(false);

    std::unique_ptr<MainWindow> main;
    // The display going away ends the program as File > Exit does, the call kept.
    LostDisplay lostDisplay([&] {
        if (main)
            main->releaseRecorder();
    });
    // Taken over before anything else can be seen from outside (the instance socket), so an
    // ending signal is never lost between the two; before the main window there is nothing to
    // keep, and the program just ends. Showing the splash already handles events, before the
    // event loop runs, where an exit would be forgotten: the request is kept for it.
    bool endedBeforeMainWindow = false;
    ExitSignals endingSignals;
    QObject::connect(&endingSignals, &ExitSignals::received, &app, [&] {
        if (main) {
            main->exitProgram();
            return;
        }
        endedBeforeMainWindow = true;
        QApplication::exit(0);
    });

    SingleInstance instance;
    if (!instance.claim()) {
        std::fputs("Ondavox is already running; its window was brought to the front.\n", stderr);
        return 0;
    }
    std::unique_ptr<CallListing> firstList;
    auto *splash = new SplashWindow;
    splash->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(splash, &SplashWindow::timeUp, [&] {
        main = std::make_unique<MainWindow>(std::move(firstList));
        QObject::connect(&instance, &SingleInstance::activationRequested, main.get(),
                         &MainWindow::bringToFront);
        QObject::connect(main.get(), &MainWindow::closed, &app, &QApplication::quit);
        QObject::connect(main.get(), &MainWindow::exitRequested, &app,
                         [] { QApplication::exit(0); });
        main->show();
        qCDebug(lcStartup) << "main window shown";
        splash->close();
    });
    splash->show();
    if (endedBeforeMainWindow)
        return 0;
    // The first call list is read while the splash shows: at a full folder, the most of what
    // the main window's load does.
    firstList = std::make_unique<CallListing>(
        chosenCallsFolder(QCoreApplication::applicationDirPath()).path);
    const int result = QApplication::exec();
    // Destroying the window releases the recorder, which completes a recording still running.
    main.reset();
    return result;
}
