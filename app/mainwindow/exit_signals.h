#pragma once

#include <QObject>

class QSocketNotifier;

// The signals by which the session ends a program: SIGTERM (log-out, a service manager
// stopping the session), SIGHUP (the terminal went away) and SIGINT (Ctrl+C). The handler only
// writes the signal's number into a pipe; the GUI thread reads it through a socket notifier and
// emits received(), where the program ends as File > Exit ends it. One at a time: the handlers
// are the process's own.
class ExitSignals : public QObject
{
    Q_OBJECT
public:
    // Installs the handlers and unblocks the signals in the calling thread; false (and nothing
    // installed) when the pipe cannot be had.
    explicit ExitSignals(QObject *parent = nullptr);
    // Puts back what the signals did before, and the mask.
    ~ExitSignals() override;

    bool isInstalled() const { return m_notifier != nullptr; }

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
