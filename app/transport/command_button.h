#pragma once

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStyleOptionToolButton>
#include <QToolButton>

#include <array>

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // One look of the button as the style drew it, and what it was drawn from.
    struct Look
    {
        bool shows(const QStyleOptionToolButton &option, qint64 picture, const QStyle *by,
                   qreal ratio) const;

        QImage image;
        qint64 pictureKey = 0;
        const QStyle *style = nullptr;
        qreal dpr = 0;
        QStyle::State state;
        QSize size;
        QString text;
        Qt::ToolButtonStyle buttonStyle = Qt::ToolButtonIconOnly;
        QSize iconSize;
        qint64 paletteKey = 0;
        QFont font;
        Qt::LayoutDirection direction = Qt::LeftToRight;
    };

    QPixmap m_picture;
    QString m_tag;
    // The last two looks shown, the latest first: the lit and the dimmed one of a blink.
    std::array<Look, 2> m_looks;
};
