#pragma once

#include <QString>
#include <QStringList>

// Collects the messages of one logging category while it lives, from whichever thread logs
// them (a reading on Qt's thread pool logs while the test goes on).
class LogCapture
{
public:
    explicit LogCapture(const char *category);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    // The lines logged as warnings or worse, of those in lines().
    QStringList warnings() const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QString m_category;
    QStringList m_lines;
    QStringList m_warnings;
    void *m_previous;
};
