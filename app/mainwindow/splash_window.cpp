/*
 * Builds the start-up splash entirely in its constructor: a fixed-size frameless window holding a
 * grey raised panel, a white label and the logo picture. The timer starts there too, so its time
 * runs from construction, shown or not, and it needs a running event loop to fire. Its timeout is
 * passed straight on as timeUp; nothing here hides or closes the window.
 */
#include "app/mainwindow/splash_window.h"

#include "app/pictures.h"
#include "app/twips.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

SplashWindow::SplashWindow(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Splash"));
    setWindowIcon(windowIcon());
    // Loaded at its design size, then set to its final size and centred on the screen.
    resize(twipsToPixels(3330), twipsToPixels(1485));
    resize(twipsToPixels(3260), twipsToPixels(760));
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The screen's own corner is added because a primary screen need not start at 0: at x =
        // 1920 and 1280 wide, a 200-pixel window goes to 1920 + 540 = 2460.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Panel3D1"));
    m_panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_panel->setLineWidth(2);
    m_panel->setGeometry(twipsRect(0, 0, 3255, 765));
    m_panel->setAutoFillBackground(true);
    QPalette grey = m_panel->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    m_panel->setPalette(grey);

    m_label1 = new QLabel(m_panel);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(twipsRect(75, 75, 3105, 615));
    m_label1->setAutoFillBackground(true);
    QPalette white = m_label1->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_label1->setPalette(white);

    // Created after Label1, its sibling, so it lies on top of the white area.
    m_imgLogo = new QLabel(m_panel);
    m_imgLogo->setObjectName(QStringLiteral("imgLogo"));
    const QRect logo = twipsRect(90, 90, 3060, 540);
    m_imgLogo->setGeometry(logo);
    m_imgLogo->setPixmap(splashLogo(logo.size()));

    // A coarse timer may fire up to 5% early; the splash stays its full 3000 ms.
    tmrSplash.setTimerType(Qt::PreciseTimer);
    tmrSplash.setSingleShot(true);
    tmrSplash.setInterval(3000);
    connect(&tmrSplash, &QTimer::timeout, this, &SplashWindow::timeUp);
    tmrSplash.start();
}
