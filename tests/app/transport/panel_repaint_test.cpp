// What the panel repaints while a call records: the record time, the Record button's blink and
// the input meter each repaint their own control, and only the part of it that changed; none
// of them lays the panel out again.
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "tests/app/transport/panel_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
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
        panelView(panel).sldrPlayback->setInputMeter(0, false);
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

    // The track of the slider, in the slider's own coordinates.
    QRect groove() const
    {
        QStyleOptionSlider opt;
        opt.initFrom(panelView(panel).sldrPlayback);
        opt.orientation = Qt::Horizontal;
        opt.minimum = panelView(panel).sldrPlayback->minimum();
        opt.maximum = panelView(panel).sldrPlayback->maximum();
        return panelView(panel).sldrPlayback->style()->subControlRect(
            QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, panelView(panel).sldrPlayback);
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

TEST_F(PanelRepaint, TheMeterRepaintsTheTrackWhereItsBarMoved)
{
    const QRect track = groove();
    // The clip mark takes the last sixtieth of the track.
    constexpr int ClipMark = 32767 * 59 / 60;
    struct Step
    {
        int level;
        bool clipped;
        // The columns of the track, in 32767ths of its width, that have to be repainted; the
        // rest of the track may not be.
        int from, to;
    };
    const Step steps[] = {
        {16384, false, 0, 16384},       // the bar grows from nothing to the middle
        {24576, false, 16384, 24576},   // grows on by a quarter
        {8192, false, 8192, 24576},     // falls back below where it started
        {8192, true, ClipMark, 32767},  // the clip mark at the right end, the bar still
        {8192, false, ClipMark, 32767}, // and it goes again
    };
    for (const Step &s : steps) {
        panelView(panel).sldrPlayback->setInputMeter(s.level, s.clipped);
        settle();
        const std::string what = std::to_string(s.level) + (s.clipped ? " clipped" : "");
        EXPECT_EQ(names(log.painted), "sldrPlayback") << what;
        const QRect repainted = log.painted["sldrPlayback"].boundingRect();
        const int left = track.left() + int(qint64(track.width()) * s.from / 32767);
        const int right = track.left() + int(qint64(track.width()) * s.to / 32767);
        // The changed columns, give or take the thumb and a few pixels of rounding.
        EXPECT_LE(repainted.left(), left + 2) << what;
        EXPECT_GE(repainted.right(), right - 8) << what;
        EXPECT_LE(repainted.width(), right - left + 24) << what;
        EXPECT_LE(repainted.height(), panelView(panel).sldrPlayback->height()) << what;
        EXPECT_EQ(log.layoutRequests, 0) << what;
        log.clear();
    }
}

TEST_F(PanelRepaint, AMeterThatDoesNotMoveRepaintsNothing)
{
    panelView(panel).sldrPlayback->setInputMeter(12000, false);
    settle();
    log.clear();
    panelView(panel).sldrPlayback->setInputMeter(12000, false);
    settle();
    EXPECT_EQ(names(log.painted), "");
}

} // namespace
