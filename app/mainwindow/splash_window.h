#pragma once

#include <QTimer>
#include <QWidget>

class QFrame;
class QLabel;

// Splash: the first window the operator sees. Its timer fires once, 3000 ms after it was
// loaded, and whoever listens then shows the main window and closes the splash.
class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *parent = nullptr);

    QTimer tmrSplash;

signals:
    void timeUp();

private:
    QFrame *m_panel;
    QLabel *m_label1;
    QLabel *m_imgLogo;
};
