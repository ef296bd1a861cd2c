// The playback slider keeps a selection and draws it along its track.
#include "app/transport/selection_slider.h"
#include "app/twips.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

TEST(SelectionSlider, KeepsWhatItIsGiven)
{
    // Nothing here sets an orientation, so the check below reads the one the slider has from
    // construction.
    SelectionSlider slider;
    slider.setRange(0, 60000);
    EXPECT_EQ(slider.orientation(), Qt::Horizontal);
    EXPECT_EQ(slider.selStart(), 0);
    EXPECT_EQ(slider.selLength(), 0);
    EXPECT_TRUE(slider.setSelStart(12000));
    EXPECT_TRUE(slider.setSelLength(35500));
    EXPECT_EQ(slider.selStart(), 12000);
    EXPECT_EQ(slider.selLength(), 35500);
    // Read by name through Qt's property system: a property not declared under exactly this
    // spelling gives an invalid QVariant, whose toInt() is 0, and the check fails.
    EXPECT_EQ(slider.property("SelStart").toInt(), 12000);
    EXPECT_EQ(slider.property("SelLength").toInt(), 35500);
    EXPECT_EQ(slider.value(), 0) << "the selection does not move the thumb";
}

TEST(SelectionSlider, RefusesANegativeSelection)
{
    SelectionSlider slider;
    slider.setRange(0, 60000);
    // Values other than 0 go in first, so a refusal that cleared the selection would show as well
    // as one that stored the negative number.
    slider.setSelStart(12000);
    slider.setSelLength(35500);
    EXPECT_FALSE(slider.setSelLength(-500));
    EXPECT_FALSE(slider.setSelStart(-1));
    EXPECT_EQ(slider.selStart(), 12000);
    EXPECT_EQ(slider.selLength(), 35500);
}

// What the operator does with the slider, as the transport hears of it.
class SliderNotifications : public ::testing::Test
{
protected:
    // The lambdas run inside the emission and read value() at that moment, so each entry holds the
    // number a listener would see, not the one the slider ends up with.
    SliderNotifications()
    {
        slider.setGeometry(twipsRect(120, 660, 5535, 375));
        slider.setRange(0, 60000);
        // One arrow key moves the value by this much: from 12000, Right gives 13000, then two
        // Lefts give 12000 and 11000.
        slider.setSingleStep(1000);
        QObject::connect(&slider, &SelectionSlider::MouseDown, [this] { heard << "down"; });
        QObject::connect(&slider, &SelectionSlider::MouseUp,
                         [this] { heard << QStringLiteral("up at %1").arg(slider.value()); });
        QObject::connect(&slider, &SelectionSlider::Scroll,
                         [this] { heard << QStringLiteral("scroll to %1").arg(slider.value()); });
    }

    SelectionSlider slider;
    QStringList heard;
};

TEST_F(SliderNotifications, AKeyScrollsWithTheNewValue)
{
    slider.setValue(12000);
    QTest::keyClick(&slider, Qt::Key_Right);
    QTest::keyClick(&slider, Qt::Key_Left);
    QTest::keyClick(&slider, Qt::Key_Left);
    EXPECT_EQ(heard, (QStringList{"scroll to 13000", "scroll to 12000", "scroll to 11000"}));
}

TEST_F(SliderNotifications, ValuesSetByTheProgramAreNoScroll)
{
    slider.setValue(12000);
    slider.setValue(0);
    // A key at the end moves nothing, and what the program sets after it is still no scroll.
    QTest::keyClick(&slider, Qt::Key_Left);
    // Were the key press at 0 remembered as a scroll still to be told, this change of value would
    // let it out.
    slider.setValue(5000);
    // Lowering the maximum below the value pulls 5000 down to 3000, a change of value that no
    // operator made.
    slider.setMaximum(3000);
    EXPECT_EQ(heard, QStringList());
}

TEST_F(SliderNotifications, AClickOnTheTrackIsPressScrollAndRelease)
{
    slider.setValue(0);
    // With the value at 0 the thumb is at the other end, so the press lands on the track and not
    // on the thumb.
    const QPoint nearTheEnd(slider.width() - 20, slider.height() / 2);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, nearTheEnd);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, nearTheEnd);
    // An assertion, because heard[1] is read below. The number of scrolls is left open; only the
    // order of the first, second and last entries is fixed.
    ASSERT_GE(heard.size(), 3) << heard.join(", ").toStdString();
    EXPECT_EQ(heard.first(), "down");
    EXPECT_TRUE(heard[1].startsWith("scroll to ")) << heard[1].toStdString();
    // The entry was made during the release, so equality with the value now also shows that the
    // value did not move after MouseUp.
    EXPECT_EQ(heard.last(), QStringLiteral("up at %1").arg(slider.value()));
    // How far a click on the track moves the thumb depends on the style, so only the direction is
    // checked.
    EXPECT_GT(slider.value(), 0);
}

TEST_F(SliderNotifications, AnyButtonCounts)
{
    const QPoint middle(slider.width() / 2, slider.height() / 2);
    // Neither the left button nor free of modifiers, yet press and release are both told. Whether
    // a scroll comes between them is left open.
    QTest::mousePress(&slider, Qt::RightButton, Qt::ShiftModifier, middle);
    QTest::mouseRelease(&slider, Qt::RightButton, Qt::ShiftModifier, middle);
    ASSERT_GE(heard.size(), 2);
    EXPECT_EQ(heard.first(), "down");
    EXPECT_TRUE(heard.last().startsWith("up at ")) << heard.last().toStdString();
}

// Drawn at the size it has on the panel, thumb at the start so it stays clear of the band.
class SliderPainting : public ::testing::Test
{
protected:
    SliderPainting()
    {
        slider.setGeometry(twipsRect(120, 660, 5535, 375));
        slider.setRange(0, 10000);
        slider.setValue(0);
    }

    // The selection stays set on the slider after the grab, so each call has to give both start
    // and length. The image is a picture of its own, and later calls leave it as it was.
    QImage render(int start, int length)
    {
        slider.setSelStart(start);
        slider.setSelLength(length);
        return slider.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The first and last columns where two pictures differ; none when they are alike.
    static std::optional<std::pair<int, int>> changedColumns(const QImage &a, const QImage &b)
    {
        // -1 stands for no differing column yet, as columns count from 0.
        int first = -1;
        int last = -1;
        for (int x = 0; x < a.width(); ++x) {
            for (int y = 0; y < a.height(); ++y) {
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    if (first < 0)
                        first = x;
                    // Columns are visited from left to right, so the last write is the rightmost
                    // difference. Differences in columns 40, 41 and 90 give (40, 90): a gap
                    // between them goes unnoticed.
                    last = x;
                    // One differing pixel is enough for a column.
                    break;
                }
            }
        }
        if (first < 0)
            return std::nullopt;
        return std::make_pair(first, last);
    }

    // Where a time of the range lies across the slider, give or take the thumb's half width
    // that the track is shortened by at each end.
    int columnOf(int ms) const { return slider.width() * ms / slider.maximum(); }
    // In pixels. On a slider 300 wide with a maximum of 10000, 4000 falls on column 120, and
    // anything from 106 to 134 is accepted.
    static constexpr int Slack = 14;

    SelectionSlider slider;
};

TEST_F(SliderPainting, DrawsTheSelectionWithinItsRange)
{
    const QImage none = render(0, 0);
    const QImage selected = render(4000, 3000);
    const auto columns = changedColumns(none, selected);
    ASSERT_TRUE(columns) << "the selection is not drawn";
    EXPECT_NEAR(columns->first, columnOf(4000), Slack);
    // A start of 4000 and a length of 3000 end at 7000.
    EXPECT_NEAR(columns->second, columnOf(7000), Slack);
}

TEST_F(SliderPainting, ThePixelsInTheRangeDifferFromThoseOutside)
{
    const QImage none = render(0, 0);
    const QImage selected = render(4000, 3000);
    const auto columns = changedColumns(none, selected);
    ASSERT_TRUE(columns);
    // Along the row where the band shows, inside and outside the selection.
    int row = -1;
    const int middle = (columns->first + columns->second) / 2;
    // Stops at the first row from the top that differs in the middle column; row stays -1 if there
    // is none, and the assertion below keeps that from being used as a coordinate.
    for (int y = 0; y < selected.height() && row < 0; ++y)
        if (selected.pixel(middle, y) != none.pixel(middle, y))
            row = y;
    ASSERT_GE(row, 0);
    const QRgb inside = selected.pixel(middle, row);
    // 2000 and 9000 each lie 2000 outside the stretch from 4000 to 7000, a fifth of the width,
    // which leaves room for the inexact columnOf.
    EXPECT_NE(selected.pixel(columnOf(2000), row), inside);
    EXPECT_NE(selected.pixel(columnOf(9000), row), inside);
}

TEST_F(SliderPainting, TheBandFollowsTheSelection)
{
    const QImage none = render(0, 0);
    const auto early = changedColumns(none, render(1000, 1000));
    const auto late = changedColumns(none, render(6000, 2000));
    ASSERT_TRUE(early && late);
    // The stretches are 1000 to 2000 and 6000 to 8000: apart from each other, and the second twice
    // as long, so both place and width must follow.
    EXPECT_LT(early->second, late->first);
    EXPECT_LT(early->second - early->first, late->second - late->first);
}

TEST_F(SliderPainting, AnEmptySelectionDrawsNothing)
{
    const QImage none = render(0, 0);
    // A start without a length must give the same picture as no selection at all, to the pixel.
    EXPECT_FALSE(changedColumns(none, render(5000, 0)));
}

TEST_F(SliderPainting, ASelectionPastTheEndStopsAtTheTrack)
{
    const QImage none = render(0, 0);
    // The end would be 58000 on a range that stops at 10000.
    const auto columns = changedColumns(none, render(8000, 50000));
    ASSERT_TRUE(columns);
    EXPECT_NEAR(columns->first, columnOf(8000), Slack);
    // Only a lower bound: columnOf(10000) is the slider's width, one past its last column, so no
    // column could lie too far right.
    EXPECT_GE(columns->second, columnOf(10000) - Slack);
}

} // namespace
