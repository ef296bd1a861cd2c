// Renders the program's windows to PNG files, so anyone can look at them without a display:
//   ondavox-screenshot OUTPUT-FOLDER
#include "app/mainwindow/about_window.h"
#include "app/mainwindow/main_window.h"
#include "app/mainwindow/pictures.h"
#include "app/mainwindow/splash_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

bool save(QWidget &window, const QString &file)
{
    window.show();
    QApplication::processEvents();
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The windows as a first start shows them: none of the user's settings or class registry.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ondavox"));
    QApplication::setApplicationVersion(QStringLiteral(ONDAVOX_VERSION));
    if (argc != 2) {
        std::fprintf(stderr, "usage: ondavox-screenshot OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return 1;

    // A program folder of its own, with the recorder module, and an empty calls folder.
    QTemporaryDir program;
    QFile::link(QStringLiteral(TAPEVINE_MODULE),
                program.filePath(QStringLiteral("libtapevine.so")));

    SplashWindow splash;
    splash.tmrSplash.stop();
    MainWindow main(program.path());
    AboutWindow about;
    const bool ok = save(splash, out.filePath(QStringLiteral("splash.png"))) &&
                    save(main, out.filePath(QStringLiteral("main.png"))) &&
                    save(about, out.filePath(QStringLiteral("about.png")));
    return ok ? 0 : 1;
}
