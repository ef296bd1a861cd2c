// lblCurrent draws its figures itself: it must look exactly as the plain read-out label it
// stands for, whatever it shows, and a new time repaints the glyphs that changed alone.
#include "app/transport/colour.h"
#include "app/transport/record_time_display.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_panel_controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <memory>
#include <ostream>

namespace {

// A plain label made as the panel makes its read-outs, on a host with the panel's font, palette
// and style: what lblCurrent must look like.
struct Reference
{
    Reference()
    {
        host.setPalette(
            QPalette(bgrColour(panel_controls::PanelGrey), bgrColour(panel_controls::PanelGrey)));
        QFont small = host.font();
        small.setPixelSize(11);
        host.setFont(small);
        label = panel_controls::readout(&host, "reference", 2280, LightGreen);
        label->setStyle(style.get());
    }

    QWidget host;
    std::unique_ptr<QStyle> style{QStyleFactory::create(QStringLiteral("Windows"))};
    QLabel *label = nullptr;
};

RecordTimeDisplay *displayOf(TransportPanel &panel)
{
    return panel.findChild<RecordTimeDisplay *>(QStringLiteral("lblCurrent"));
}

struct LookCase
{
    const char *text;
    bool enabled;
    quint32 ground;
};

void PrintTo(const LookCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"' << (c.enabled ? " enabled" : " disabled") << " on " << std::hex
        << c.ground;
}

class RecordTimeLook : public ::testing::TestWithParam<LookCase>
{
};

TEST_P(RecordTimeLook, IsThePlainLabelsPixelForPixel)
{
    const LookCase &c = GetParam();
    TransportPanel panel;
    RecordTimeDisplay *display = displayOf(panel);
    ASSERT_NE(display, nullptr);
    Reference reference;
    for (QLabel *label : {static_cast<QLabel *>(display), reference.label}) {
        label->setEnabled(c.enabled);
        panel_controls::setBackColour(label, c.ground);
    }
    display->showText(QString::fromLatin1(c.text));
    reference.label->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(display->text(), QString::fromLatin1(c.text));
    EXPECT_EQ(display->grab().toImage(), reference.label->grab().toImage());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RecordTimeLook,
    ::testing::Values(LookCase{"0.00", true, LightRed}, LookCase{"0.10", true, LightRed},
                      LookCase{"9.99", true, LightRed}, LookCase{"10.00", true, LightRed},
                      LookCase{"1234.56", true, LightRed}, LookCase{"00.00", true, LightGreen},
                      LookCase{"7.1", true, LightGreen}, LookCase{"7.1", false, LightGreen},
                      LookCase{"0.00", false, LightRed}, LookCase{"", true, LightRed},
                      LookCase{"stale", true, LightGreen}, LookCase{"-1.5", true, LightGreen}));

TEST(RecordTimeFont, ANewFontIsLaidOutAgain)
{
    TransportPanel panel;
    RecordTimeDisplay *display = displayOf(panel);
    ASSERT_NE(display, nullptr);
    Reference reference;
    display->setEnabled(true);
    display->showText(QStringLiteral("12.34"));
    (void)display->grab();
    QFont larger = display->font();
    larger.setPixelSize(17);
    for (QLabel *label : {static_cast<QLabel *>(display), reference.label}) {
        label->setFont(larger);
        panel_controls::setBackColour(label, LightRed);
    }
    display->showText(QStringLiteral("56.78"));
    reference.label->setText(QStringLiteral("56.78"));
    EXPECT_EQ(display->grab().toImage(), reference.label->grab().toImage());
}

// The region each paint of the display covered, collected from the events it got.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget &widget) : m_widget(widget) { widget.installEventFilter(this); }

    QRegion painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_widget && event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }

private:
    QWidget &m_widget;
};

struct TickCase
{
    const char *before;
    const char *after;
    // How many glyphs' width the repaint may take; 0 for the whole text.
    int glyphs;
};

void PrintTo(const TickCase &c, std::ostream *os)
{
    *os << c.before << " to " << c.after;
}

class RecordTimeTick : public ::testing::TestWithParam<TickCase>
{
};

TEST_P(RecordTimeTick, RepaintsTheChangedGlyphsAndLeavesTheTimeShownRight)
{
    const TickCase &c = GetParam();
    TransportPanel panel;
    RecordTimeDisplay *display = displayOf(panel);
    ASSERT_NE(display, nullptr);
    display->setEnabled(true);
    panel_controls::setBackColour(display, LightRed);
    display->showText(QString::fromLatin1(c.before));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QApplication::processEvents();
    PaintLog log(*display);
    display->showText(QString::fromLatin1(c.after));
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(display->text(), QString::fromLatin1(c.after));
    ASSERT_FALSE(log.painted.isEmpty());
    if (c.glyphs > 0) {
        // A digit's advance each, and a pixel either side of the run for its edges.
        const int most =
            c.glyphs * QFontMetrics(display->font()).horizontalAdvance(QLatin1Char('0')) + 4;
        EXPECT_LE(log.painted.boundingRect().width(), most);
    }
    // What the screen shows is the new time, as if it had been painted whole.
    Reference reference;
    reference.label->setEnabled(true);
    panel_controls::setBackColour(reference.label, LightRed);
    reference.label->setText(QString::fromLatin1(c.after));
    const QImage shown = panel.screen()
                             ->grabWindow(panel.winId(), display->x(), display->y(),
                                          display->width(), display->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown, reference.label->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

INSTANTIATE_TEST_SUITE_P(Ticks, RecordTimeTick,
                         ::testing::Values(TickCase{"0.10", "0.20", 1}, TickCase{"0.19", "0.20", 2},
                                           TickCase{"12.34", "12.35", 1},
                                           TickCase{"9.99", "10.00", 0},
                                           TickCase{"10.00", "9.90", 0}));

} // namespace
