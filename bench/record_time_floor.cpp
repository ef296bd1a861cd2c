// The least a Qt window pays for the record time's look: a bare main window whose one label,
// 11-pixel text on light red, is set to the seconds with two decimals every 102 ms, and nothing
// else. Read beside the program's CPU while recording, it says how much of that is the toolkit
// drawing one small label ten times a second.
//
//   record_time_floor
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("record_time_floor"));
    window.resize(406, 533);
    auto *label = new QLabel(&window);
    label->setGeometry(150, 400, 80, 20);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, QColor(255, 192, 192));
    label->setPalette(palette);
    QFont small = label->font();
    small.setPixelSize(11);
    label->setFont(small);

    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.setInterval(102);
    QObject::connect(&tick, &QTimer::timeout, label, [&] {
        label->setText(QString::number(double(clock.elapsed()) / 1000, 'f', 2));
    });
    tick.start();
    window.show();
    return QApplication::exec();
}
