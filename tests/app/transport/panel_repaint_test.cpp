// What the panel repaints while a call records: the record time, the Record button's blink and
// the input level each repaint their own control, and only the part of it that changed; none
// of them lays the panel out again.
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "tests/app/transport/panel_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>

#include <map>
#include <ostream>
#include <string>

namespace {

// Each widget's share of the paint events delivered, by object name, and the layout requests
// the panel got.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget &panel) : m_panel(panel) { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }

    void clear()
    {
        painted.clear();
        layoutRequests = 0;
    }

    std::map<std::string, QRegion> painted;
    int layoutRequests = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || (widget != &m_panel && !m_panel.isAncestorOf(widget)))
            return false;
        if (event->type() == QEvent::Paint)
            painted[widget->objectName().toStdString()] +=
                static_cast<QPaintEvent *>(event)->region();
        else if (event->type() == QEvent::LayoutRequest && widget == &m_panel)
            ++layoutRequests;
        return false;
    }

private:
    QWidget &m_panel;
};

std::string names(const std::map<std::string, QRegion> &painted)
{
    std::string all;
    for (const auto &[name, region] : painted)
        all += (all.empty() ? "" : ", ") + name;
    return all;
}

class PanelRepaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setPlayerModeReader([] { return std::optional(PlayerMode::NotOpen); });
        EnablePositionControls(panel, 0);
        SetTransportMode(panel, QStringLiteral("RECORD"));
        panelView(panel).lblCurrent->setEnabled(true);
        panelView(panel).lblCurrentCaption->setEnabled(true);
        panelView(panel).lblCurrentCaption->setText(QStringLiteral("Record Time"));
        panel.showInputLevel(0, false);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        settle();
        log.clear();
    }

    // Delivers what the change asked for: the posted layout requests and the paint.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    TransportPanel panel;
    PaintLog log{panel};
};

TEST_F(PanelRepaint, TheBlinkRepaintsTheRecordButtonAlone)
{
    for (int i = 0; i < 4; ++i) {
        panel.recordBlinkTick();
        settle();
        EXPECT_EQ(names(log.painted), "btnCommand(5)") << "tick " << i;
        EXPECT_EQ(log.layoutRequests, 0) << "tick " << i;
        log.clear();
    }
}

TEST_F(PanelRepaint, TheRecordTimeRepaintsItsReadOutAlone)
{
    for (const char *text : {"0.10", "0.20", "9.90", "10.00", "10.10", "100.00"}) {
        panelView(panel).lblCurrent->setText(QString::fromLatin1(text));
        settle();
        EXPECT_EQ(names(log.painted), "lblCurrent") << text;
        EXPECT_EQ(log.layoutRequests, 0) << text;
        log.clear();
    }
}

TEST_F(PanelRepaint, TheLevelRepaintsItsBarWhereItMoved)
{
    const QRect bar = panel.findChild<QWidget *>(QStringLiteral("barInputLevel"))->rect();
    // The clip mark takes the last sixtieth of the bar.
    constexpr int ClipMark = 59 * 100 / 60;
    struct Step
    {
        int level;
        bool clipped;
        // The columns of the bar, in hundredths of its width, that have to be repainted; the
        // rest of the bar may not be. The bar runs from -60 dB to full scale.
        int from, to;
    };
    const Step steps[] = {
        {1036, false, 0, 50},        // -30 dB: from nothing to the middle
        {5827, false, 50, 75},       // -15 dB: on by a quarter
        {184, false, 25, 75},        // -45 dB: back below where it started
        {184, true, ClipMark, 100},  // the clip mark at the right end, the bar still
        {184, false, ClipMark, 100}, // and it goes again
    };
    for (const Step &s : steps) {
        panel.showInputLevel(s.level, s.clipped);
        settle();
        const std::string what = std::to_string(s.level) + (s.clipped ? " clipped" : "");
        EXPECT_EQ(names(log.painted), "barInputLevel") << what;
        const QRect repainted = log.painted["barInputLevel"].boundingRect();
        const int left = bar.left() + bar.width() * s.from / 100;
        const int right = bar.left() + bar.width() * s.to / 100;
        // The changed columns, give or take a few pixels of rounding and the clip mark.
        EXPECT_LE(repainted.left(), left + 2) << what;
        EXPECT_GE(repainted.right(), right - 8) << what;
        EXPECT_LE(repainted.width(), right - left + 8) << what;
        EXPECT_EQ(log.layoutRequests, 0) << what;
        log.clear();
    }
}

TEST_F(PanelRepaint, ALevelThatDoesNotMoveRepaintsNothing)
{
    panel.showInputLevel(12000, false);
    settle();
    log.clear();
    panel.showInputLevel(12000, false);
    settle();
    EXPECT_EQ(names(log.painted), "");
}

} // namespace
