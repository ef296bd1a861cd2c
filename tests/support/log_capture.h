/*
 * Puts its own Qt message handler in at construction and the previous one back at destruction; the
 * static handler serves one current object, so captures must not overlap.
 */
#pragma once

#include <QString>
#include <QStringList>

// Collects the messages of one logging category while it lives.
class LogCapture
{
public:
    explicit LogCapture(const char *category);
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QString m_category;
    QStringList m_lines;
    void *m_previous;
};
