// The auto-size labels fit their text whichever way the text reaches them.
#include "app/transport/auto_size_label.h"

#include <QFont>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Anchor = AutoSizeLabel::Anchor;

// How a caller changes what the label shows; each one holds the label as a plain QLabel, as
// code outside the panel does.
struct ChangeCase
{
    const char *what;
    Anchor anchor;
    bool shown;
    // setText() and setNum() are not virtual in QLabel, so a call through this reference runs
    // QLabel's own version; one in AutoSizeLabel that merely hid it would not be reached from
    // here.
    std::function<void(QLabel &)> change;
};

void PrintTo(const ChangeCase &c, std::ostream *os)
{
    *os << c.what;
}

void setLongText(QLabel &label)
{
    label.setText(QStringLiteral("44/16/2 and a good deal more"));
}

void setLongNumber(QLabel &label)
{
    // Nine digits against the five characters of "8/8/1", so the fitted width has to grow, which
    // the test requires of each case.
    label.setNum(441600000);
}

void setLargerFont(QLabel &label)
{
    QFont font = label.font();
    // The text stays "8/8/1" here and only its size hint changes, so the label has to refit on a
    // font change too.
    font.setPixelSize(30);
    label.setFont(font);
}

class AutoSizeLabelChange : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(AutoSizeLabelChange, FitsTheNewTextAtItsAnchor)
{
    const ChangeCase &c = GetParam();
    QWidget panel;
    panel.resize(400, 200);
    auto *label = new AutoSizeLabel(QStringLiteral("8/8/1"), QPoint(200, 40), c.anchor, &panel);
    if (c.shown)
        panel.show();
    const QRect before = label->geometry();
    // The label must fit before the change as well, or one that was wrong from the start could
    // pass for one that refitted.
    ASSERT_EQ(before.size(), label->sizeHint());

    c.change(*label);

    EXPECT_EQ(label->size(), label->sizeHint()) << "the label fits what it shows now";
    EXPECT_GT(label->width(), before.width());
    EXPECT_EQ(label->y(), 40);
    // A top-left label grows to the right from x 200. A centred one moves its left edge by half
    // the growth; pixels are whole, so an odd width such as 101 puts the middle at 199.5 or 200.5,
    // hence the tolerance of 1.
    if (c.anchor == Anchor::TopLeft)
        EXPECT_EQ(label->x(), 200);
    else
        EXPECT_NEAR(label->x() + label->width() / 2.0, 200, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, AutoSizeLabelChange,
    ::testing::Values(ChangeCase{"text_top_left_hidden", Anchor::TopLeft, false, setLongText},
                      ChangeCase{"text_top_left_shown", Anchor::TopLeft, true, setLongText},
                      ChangeCase{"text_centred_hidden", Anchor::TopCentre, false, setLongText},
                      ChangeCase{"text_centred_shown", Anchor::TopCentre, true, setLongText},
                      ChangeCase{"number_centred_hidden", Anchor::TopCentre, false, setLongNumber},
                      ChangeCase{"number_centred_shown", Anchor::TopCentre, true, setLongNumber},
                      ChangeCase{"font_top_left_hidden", Anchor::TopLeft, false, setLargerFont},
                      ChangeCase{"font_centred_shown", Anchor::TopCentre, true, setLargerFont}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(AutoSizeLabel, ShrinksToAShorterText)
{
    QWidget panel;
    auto *label = new AutoSizeLabel(QStringLiteral("a long caption to start with"), QPoint(10, 10),
                                    Anchor::TopLeft, &panel);
    const int wide = label->width();
    static_cast<QLabel *>(label)->setText(QStringLiteral("8/8/1"));
    EXPECT_LT(label->width(), wide);
    EXPECT_EQ(label->size(), label->sizeHint());
}

TEST(AutoSizeLabel, LabelsOfOneParentEachKeepTheirOwnPlace)
{
    QWidget panel;
    auto *first = new AutoSizeLabel(QStringLiteral("one"), QPoint(10, 10), Anchor::TopLeft, &panel);
    auto *second =
        new AutoSizeLabel(QStringLiteral("two"), QPoint(300, 50), Anchor::TopCentre, &panel);
    // The later label changes first, so an update that reached the wrong one of the two siblings
    // would show in a geometry checked below.
    second->setText(QStringLiteral("a second, longer text"));
    first->setText(QStringLiteral("the first one, longer too"));
    EXPECT_EQ(first->geometry(), QRect(QPoint(10, 10), first->sizeHint()));
    EXPECT_EQ(second->size(), second->sizeHint());
    EXPECT_NEAR(second->x() + second->width() / 2.0, 300, 1);
    EXPECT_EQ(second->y(), 50);

    // Deleting a child takes it out of its parent's list, so panel does not delete it a second
    // time.
    delete first; // the parent goes on with the label that is left
    second->setText(QStringLiteral("x"));
    EXPECT_EQ(second->size(), second->sizeHint());
}

} // namespace
