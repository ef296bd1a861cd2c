// A command button paints every pixel of its rectangle in each state it can be in, as its
// opaque paint promises: nothing of what lies beneath may show through.
#include "app/transport/command_button.h"
#include "app/transport/transport_panel.h"
#include "tests/app/transport/panel_view.h"

#include <gtest/gtest.h>

#include <QImage>

#include <ostream>

namespace {

struct State
{
    const char *name;
    TransportCommand button;
    bool enabled;
    bool down;
};

void PrintTo(const State &s, std::ostream *out)
{
    *out << s.name;
}

const State States[] = {
    {"RecordLit", TransportCommand::Record, true, false},
    {"RecordDisabled", TransportCommand::Record, false, false},
    {"RecordPressed", TransportCommand::Record, true, true},
    {"PlayDisabled", TransportCommand::Play, false, false},
    {"StopPressed", TransportCommand::Stop, true, true},
};

class CommandButtonPaint : public ::testing::TestWithParam<State>
{
protected:
    TransportPanel panel;
};

// A colour none of the button's looks holds.
const QRgb Beneath = qRgb(255, 0, 255);

int pixelsLeftUnpainted(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(Beneath);
    // Without DrawWindowBackground: only what the widget's own paint covers.
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    int left = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            left += image.pixel(x, y) == Beneath;
    return left;
}

TEST_P(CommandButtonPaint, PaintsItsWholeRectangle)
{
    const State &s = GetParam();
    CommandButton *button = panelView(panel).btnCommand[s.button];
    button->setPicture(panel.pictures().lit(s.button));
    button->setEnabled(s.enabled);
    button->setDown(s.down);
    ASSERT_TRUE(button->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(pixelsLeftUnpainted(*button), 0);
}

INSTANTIATE_TEST_SUITE_P(Transport, CommandButtonPaint, ::testing::ValuesIn(States),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(CommandButton, ASelectionButtonPaintsItsWholeRectangleToo)
{
    TransportPanel panel;
    for (CommandButton *button : panelView(panel).btnSelect) {
        button->setEnabled(true);
        EXPECT_EQ(pixelsLeftUnpainted(*button), 0) << button->objectName().toStdString();
    }
}

} // namespace

namespace {

// A button that has been through other looks shows its latest one exactly as a button drawn
// in that look at once: no look it showed before lingers.
struct Change
{
    const char *name;
    void (*apply)(TransportPanel &panel, CommandButton *button);
};

void PrintTo(const Change &c, std::ostream *out)
{
    *out << c.name;
}

const Change Changes[] = {
    {"Dimmed", [](TransportPanel &p, CommandButton *b) { b->setPicture(p.pictures().imgRecordx); }},
    {"Lit", [](TransportPanel &p, CommandButton *b) { b->setPicture(p.pictures().imgRecord); }},
    {"Disabled", [](TransportPanel &, CommandButton *b) { b->setEnabled(false); }},
    {"Pressed", [](TransportPanel &, CommandButton *b) { b->setDown(true); }},
    {"Caption", [](TransportPanel &, CommandButton *b) { b->setText(QStringLiteral("Rec")); }},
    {"Font",
     [](TransportPanel &, CommandButton *b) {
         QFont bold = b->font();
         bold.setBold(true);
         b->setFont(bold);
     }},
    {"Colour",
     [](TransportPanel &, CommandButton *b) {
         QPalette palette = b->palette();
         palette.setColor(QPalette::Button, Qt::yellow);
         b->setPalette(palette);
     }},
};

class CommandButtonLook : public ::testing::TestWithParam<Change>
{
};

TEST_P(CommandButtonLook, ShowsTheLatestLookAsAFreshButtonWould)
{
    TransportPanel blinked;
    CommandButton *button = panelView(blinked).btnCommand[TransportCommand::Record];
    // Both of its blink looks drawn and shown first; it ends lit.
    for (int i = 0; i < 3; ++i) {
        blinked.recordBlinkTick();
        button->grab();
    }
    blinked.recordBlinkTick();
    GetParam().apply(blinked, button);

    TransportPanel fresh;
    CommandButton *reference = panelView(fresh).btnCommand[TransportCommand::Record];
    reference->setPicture(fresh.pictures().imgRecord);
    GetParam().apply(fresh, reference);
    EXPECT_EQ(button->grab().toImage(), reference->grab().toImage());
}

INSTANTIATE_TEST_SUITE_P(Transport, CommandButtonLook, ::testing::ValuesIn(Changes),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
