// The playback slider marking a stretch with a Shift drag, and drawing the open call's shape
// along its track.
#include "app/transport/selection_slider.h"
#include "app/twips.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

// The slider at the size it has on the panel, with the style's idea of where values lie.
class Slider : public SelectionSlider
{
public:
    Slider()
    {
        setGeometry(twipsRect(120, 660, 5535, 375));
        setRange(0, 60000);
    }
    // Where the middle of the thumb stands for a value.
    QPoint pointAt(int ms) const
    {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        const QRect groove =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
        const QRect handle =
            style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
        const int span = groove.width() - handle.width();
        return QPoint(groove.left() + handle.width() / 2 +
                          QStyle::sliderPositionFromValue(minimum(), maximum(), ms, span),
                      height() / 2);
    }
    // How many milliseconds one pixel of the track stands for, rounded up.
    int msPerPixel() const { return maximum() / (pointAt(maximum()).x() - pointAt(0).x()) + 1; }
};

class SliderMarking : public ::testing::Test
{
protected:
    SliderMarking()
    {
        slider.setValue(5000);
        QObject::connect(&slider, &SelectionSlider::MouseDown, [this] { heard << "down"; });
        QObject::connect(&slider, &SelectionSlider::MouseUp, [this] { heard << "up"; });
        QObject::connect(&slider, &SelectionSlider::Scroll, [this] { heard << "scroll"; });
    }
    void shiftDrag(int fromMs, int toMs)
    {
        QTest::mousePress(&slider, Qt::LeftButton, Qt::ShiftModifier, slider.pointAt(fromMs));
        QTest::mouseMove(&slider, slider.pointAt((fromMs + toMs) / 2));
        QTest::mouseMove(&slider, slider.pointAt(toMs));
        QTest::mouseRelease(&slider, Qt::LeftButton, Qt::ShiftModifier, slider.pointAt(toMs));
    }

    Slider slider;
    QSignalSpy marked{&slider, &SelectionSlider::SelectionDragged};
    QStringList heard;
};

struct DragCase
{
    int fromMs;
    int toMs;
    int startMs;
    int endMs;
};

class SliderMarkingDrags : public SliderMarking, public ::testing::WithParamInterface<DragCase>
{
};

// Either way along the track, the stretch comes in order, and the thumb and the player behind
// it hear nothing.
TEST_P(SliderMarkingDrags, TellTheStretchInOrderAndLeaveTheThumb)
{
    const DragCase &c = GetParam();
    shiftDrag(c.fromMs, c.toMs);
    ASSERT_EQ(marked.size(), 1);
    EXPECT_NEAR(marked[0][0].toInt(), c.startMs, slider.msPerPixel());
    EXPECT_NEAR(marked[0][1].toInt(), c.endMs, slider.msPerPixel());
    EXPECT_EQ(slider.value(), 5000);
    EXPECT_EQ(heard, QStringList());
}

INSTANTIATE_TEST_SUITE_P(Drags, SliderMarkingDrags,
                         ::testing::Values(DragCase{12000, 47500, 12000, 47500},
                                           DragCase{47500, 12000, 12000, 47500},
                                           // Past the ends of the track: its ends.
                                           DragCase{-5000, 2000, 0, 2000},
                                           DragCase{58000, 70000, 58000, 60000}));

TEST_F(SliderMarking, AShiftClickThatGoesNowhereMarksNothing)
{
    shiftDrag(30000, 30000);
    EXPECT_EQ(marked.size(), 0);
    EXPECT_EQ(slider.value(), 5000);
}

TEST_F(SliderMarking, APlainDragStillMovesTheThumb)
{
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, slider.pointAt(5000));
    QTest::mouseMove(&slider, slider.pointAt(20000));
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, slider.pointAt(20000));
    EXPECT_EQ(marked.size(), 0);
    EXPECT_NEAR(slider.value(), 20000, slider.msPerPixel());
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.first(), "down");
    EXPECT_EQ(heard.last(), "up");
}

// The stretch shows as the band while the button is held.
TEST_F(SliderMarking, TheStretchIsDrawnAsTheBandWhileMarking)
{
    const QImage before = slider.grab().toImage();
    QTest::mousePress(&slider, Qt::LeftButton, Qt::ShiftModifier, slider.pointAt(20000));
    QTest::mouseMove(&slider, slider.pointAt(40000));
    const QImage during = slider.grab().toImage();
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::ShiftModifier, slider.pointAt(40000));
    const int y = slider.pointAt(0).y();
    EXPECT_NE(during.pixel(slider.pointAt(30000).x(), y),
              before.pixel(slider.pointAt(30000).x(), y));
    EXPECT_EQ(during.pixel(slider.pointAt(50000).x(), y),
              before.pixel(slider.pointAt(50000).x(), y));
}

// A call loud in its first half and silent in its second.
std::shared_ptr<const shape::CallShape> halfLoud()
{
    auto s = std::make_shared<shape::CallShape>();
    s->frames = 8000 * 60;
    s->sampleRate = 8000;
    s->low.assign(4096, 0);
    s->high.assign(4096, 0);
    for (int i = 0; i < 2048; ++i) {
        s->low[std::size_t(i)] = -30000;
        s->high[std::size_t(i)] = 30000;
    }
    return s;
}

// The rows of a column of the picture whose colour differs from that of the same column
// without the shape.
int inkedRows(const QImage &with, const QImage &without, int x)
{
    int rows = 0;
    for (int y = 0; y < with.height(); ++y)
        rows += with.pixel(x, y) != without.pixel(x, y);
    return rows;
}

TEST(SliderShape, IsDrawnAlongTheTrackWhereTheCallIsLoud)
{
    Slider slider;
    slider.setValue(60000); // the thumb out of the way, at the end
    const QImage without = slider.grab().toImage();
    slider.setCallShape(halfLoud());
    const QImage with = slider.grab().toImage();
    EXPECT_GT(inkedRows(with, without, slider.pointAt(15000).x()), slider.height() / 2)
        << "a loud stretch reaches well up and down the slider";
    EXPECT_LE(inkedRows(with, without, slider.pointAt(45000).x()), 1)
        << "a silent stretch is a line at most";
    slider.setCallShape(nullptr);
    EXPECT_EQ(slider.grab().toImage(), without);
}

TEST(SliderShape, TheBandLetsTheShapeShowThrough)
{
    Slider slider;
    slider.setValue(60000);
    slider.setCallShape(halfLoud());
    const QImage shapeOnly = slider.grab().toImage();
    slider.setSelStart(10000);
    slider.setSelLength(10000);
    const QImage both = slider.grab().toImage();
    slider.setCallShape(nullptr);
    const QImage bandOnly = slider.grab().toImage();
    const QPoint at = slider.pointAt(15000);
    EXPECT_NE(both.pixel(at), shapeOnly.pixel(at)) << "no band over the shape";
    EXPECT_NE(both.pixel(at), bandOnly.pixel(at)) << "the band hides the shape";
}

} // namespace
