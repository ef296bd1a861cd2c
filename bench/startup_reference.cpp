// The reference for start-up time: a Qt program that shows a bare main window at once and says
// so the way the program does.
#include <QApplication>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QTimer>

Q_LOGGING_CATEGORY(lcStartup, "ondavox.startup", QtInfoMsg)

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(406, 533);
    window.show();
    qCDebug(lcStartup) << "main window shown";
    return QApplication::exec();
}
