#include "app/transport/input_level_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double FullScale = 32767.0;
// The read-outs' green and the Record button's red, so the bar reads as part of the panel.
const QColor BarGreen(0, 160, 0);
const QColor ClipRed(192, 0, 0);

class AccessibleLevelBar : public QAccessibleWidget
{
public:
    explicit AccessibleLevelBar(InputLevelBar *bar) : QAccessibleWidget(bar, QAccessible::Indicator)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<const InputLevelBar *>(widget())->words();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *levelBarInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String("InputLevelBar"))
        return new AccessibleLevelBar(static_cast<InputLevelBar *>(object));
    return nullptr;
}

void installLevelBarAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(levelBarInterface);
        return true;
    }();
    (void)installed;
}

} // namespace

std::optional<double> levelInDb(int peak)
{
    if (peak <= 0)
        return std::nullopt;
    const double db = 20.0 * std::log10(std::min(double(peak), FullScale) / FullScale);
    // Below the floor exactly, not below what rounds to it: the bar calls silent what the
    // recording's SILENT warning does.
    if (db < InputLevelBar::FloorDb)
        return std::nullopt;
    return db;
}

QString levelInWords(int peak)
{
    const std::optional<double> db = levelInDb(peak);
    if (!db)
        return QStringLiteral("silent");
    const int rounded = int(std::lround(*db));
    return QString::number(rounded) + QStringLiteral(" dB");
}

InputLevelBar::InputLevelBar(QWidget *parent) : QWidget(parent)
{
    installLevelBarAccessibleFactory();
    setObjectName(QStringLiteral("barInputLevel"));
    setAccessibleName(QStringLiteral("Input level"));
    setToolTip(QStringLiteral("Input level"));
    // It paints the whole of its rectangle, so a moving level repaints only the bar.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString InputLevelBar::words() const
{
    if (!m_level)
        return QStringLiteral("off");
    QString text = levelInWords(*m_level);
    if (m_clipped)
        text += QStringLiteral(", clipped");
    return text;
}

void InputLevelBar::showLevel(int peak, bool clipped)
{
    const std::optional<int> level = std::clamp(peak, 0, int(FullScale));
    if (level == m_level && clipped == m_clipped)
        return;
    // The trough darkens once a level is read; after that only the columns between the old and
    // the new end of the bar change.
    if (!m_level)
        update();
    const QRect before = filled(m_level);
    const QRect after = filled(level);
    const int from = std::min(before.right(), after.right()) + 1;
    const int to = std::max(before.right(), after.right());
    if (to >= from)
        update(QRect(from, 0, to - from + 1, height()));
    if (clipped != m_clipped)
        update(clipMark());
    m_level = level;
    m_clipped = clipped;
}

void InputLevelBar::showNothing()
{
    if (!m_level && !m_clipped)
        return;
    m_level.reset();
    m_clipped = false;
    update();
}

QRect InputLevelBar::trough() const
{
    return rect().adjusted(1, 1, -1, -1);
}

QRect InputLevelBar::clipMark() const
{
    const QRect t = trough();
    const int width = std::max(3, t.width() / 60);
    return QRect(t.right() - width + 1, t.top(), width, t.height());
}

int InputLevelBar::columnOf(double db) const
{
    const QRect t = trough();
    const int span = t.width() - clipMark().width() - 1;
    const double share = std::clamp((db - FloorDb) / -double(FloorDb), 0.0, 1.0);
    return t.left() + int(std::lround(span * share));
}

QRect InputLevelBar::filled(std::optional<int> peak) const
{
    const QRect t = trough();
    const std::optional<double> db = peak ? levelInDb(*peak) : std::nullopt;
    if (!db)
        return QRect(t.left(), t.top(), 0, t.height());
    // Whatever is not silence shows at least a pixel: the caller is there.
    return QRect(QPoint(t.left(), t.top()), QPoint(std::max(t.left(), columnOf(*db)), t.bottom()));
}

void InputLevelBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A sunken trough in the panel's shadow and light, as the read-outs' boxes stand in it.
    const QPalette &pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Dark));
    p.fillRect(rect().adjusted(1, 1, 0, 0), pal.color(QPalette::Light));
    const QRect t = trough();
    p.fillRect(t, isEnabled() && m_level ? Qt::black : pal.color(QPalette::Mid));
    if (const QRect bar = filled(m_level); !bar.isEmpty())
        p.fillRect(bar, BarGreen);
    // Over the bar and the trough alike, so the scale reads whatever the level.
    for (const int db : MarksDb) {
        const int x = columnOf(db);
        p.fillRect(QRect(x, t.top(), 1, t.height()), QColor(255, 255, 255, 70));
    }
    if (m_clipped)
        p.fillRect(clipMark(), ClipRed);
}
