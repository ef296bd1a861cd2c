#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// The window's voice for a screen reader: a status object with the notification role that holds
// the last thing said and tells assistive technology each time something new is said. Not an
// alert: a screen reader counts a named, showing alert as a dialog of the window, and speaks
// none of its texts. It takes no room, paints nothing and never takes the focus; a sighted
// operator sees the same news in the captions and buttons it comes from.
class Announcer : public QWidget
{
    Q_OBJECT
public:
    explicit Announcer(QWidget *window);

    // Says text once the event loop turns: it becomes the object's accessible name (a name
    // change), an alert event goes out, and the object is told as shown, which is how a
    // notification is presented over the desktop's accessibility bus. Texts said before the turn go
    // out as one, joined by ". ". The same text twice is said twice.
    void say(const QString &text);
    // Lets go of what was said last, telling nobody: a reader that looks again finds no news.
    void forget();
    // What was said last, which assistive technology reads as the object's name.
    const QString &said() const { return m_said; }

private:
    void tell();

    QStringList m_pending;
    QString m_said;
};

// Says text through the announcer of the window that `near` lies in, made on first use. Nothing
// for an empty text, no widget, or a window that is not shown.
void announce(QWidget *near, const QString &text);
// The announcer of near's window forgets what it said last, where it has said anything.
void forgetAnnouncement(QWidget *near);
