#pragma once

#include <QPixmap>
#include <QString>
#include <QToolButton>

// A 3-D command button: a caption, optionally a picture above it, and a Tag text that the
// transport keeps its blink phase in. The picture is shown as given whether the button is
// enabled or not: the dimmed look is a picture of its own, and the Record button has to go on
// blinking while it is disabled. It paints the whole of its rectangle itself.
class CommandButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QString Tag READ tag WRITE setTag)
public:
    explicit CommandButton(QWidget *parent = nullptr);

    // The picture last set; a copy of one of the panel's pictures, so it compares equal to it
    // by QPixmap::cacheKey().
    const QPixmap &picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);

    QString tag() const { return m_tag; }
    void setTag(const QString &tag) { m_tag = tag; }

private:
    QPixmap m_picture;
    QString m_tag;
};
