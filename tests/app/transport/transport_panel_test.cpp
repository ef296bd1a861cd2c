// The panel as the main window gets it: its controls by name, where they stand, what they say
// and in which colours, and the look it starts with.
#include "app/transport/transport_look.h"
#include "app/transport/transport_panel.h"
#include "app/twips.h"
#include "tests/app/transport/panel_view.h"
#include "tests/app/transport/shown_picture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include <QAbstractButton>
#include <QLabel>

namespace {

// Positions and sizes in twips inside the panel; a size of 0 is one the control takes from its
// text.
struct Placement
{
    // Looked up with findChild, and also the source of the test's name suffix in placementName.
    const char *name;
    // The size check looks at width alone, so a row with a width needs its height as well. The
    // three caption labels leave both at 0.
    int left, top, width, height;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Placement. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Placement &p, std::ostream *out)
{
    *out << p.name;
}

// Neighbouring buttons overlap slightly. btnCommand(0) runs from 300 to 1200 while btnCommand(1)
// starts at 1170, so the step is 870 for a width of 900. The btnSelect row stands in the order 1,
// 3, 0, 4, 2, not by index. lblRecord has no row because its width and left edge follow its text;
// FormatLabelStaysCentredUnderTheRecordButton checks it instead.
const Placement Placements[] = {
    {"lblTotalCaption", 480, 90, 0, 0},      {"lblCurrentCaption", 2340, 90, 0, 0},
    {"lblSelectionCaption", 4320, 90, 0, 0}, {"lblTotal", 300, 330, 1215, 285},
    {"lblCurrent", 2280, 330, 1215, 285},    {"lblSelection", 4320, 330, 1215, 285},
    {"sldrPlayback", 120, 660, 5535, 375},   {"btnSelect(1)", 300, 1140, 900, 300},
    {"btnSelect(3)", 1170, 1140, 900, 300},  {"btnSelect(0)", 2040, 1140, 1755, 300},
    {"btnSelect(4)", 3780, 1140, 900, 300},  {"btnSelect(2)", 4650, 1140, 900, 300},
    {"btnCommand(0)", 300, 1500, 900, 705},  {"btnCommand(1)", 1170, 1500, 900, 705},
    {"btnCommand(2)", 2040, 1500, 900, 705}, {"btnCommand(3)", 2910, 1500, 900, 705},
    {"btnCommand(4)", 3780, 1500, 900, 705}, {"btnCommand(5)", 4650, 1500, 900, 705},
};

// GoogleTest builds a new fixture for each parameter, so a row's checks see a panel no other row
// has touched.
class PanelPlacement : public ::testing::TestWithParam<Placement>
{
protected:
    TransportPanel panel;
};

TEST_P(PanelPlacement, StandsWhereTheLayoutPutsIt)
{
    const Placement &p = GetParam();
    // findChild searches the whole tree below the panel, so it would also find a control nested in
    // some inner widget. The parent check below rules that out, and it matters for the position
    // too, since pos() is relative to the parent.
    const auto *widget = panel.findChild<QWidget *>(QLatin1String(p.name));
    // Has to be an ASSERT: the lines after it dereference the pointer.
    ASSERT_TRUE(widget) << "no control named " << p.name;
    EXPECT_EQ(widget->parentWidget(), &panel);
    // Left and top are converted separately with the panel's own unit function, so the rows can
    // stay in twips whatever the pixel scale is.
    EXPECT_EQ(widget->pos(), QPoint(twipsToPixels(p.left), twipsToPixels(p.top)));
    if (p.width) {
        EXPECT_EQ(widget->size(), QSize(twipsToPixels(p.width), twipsToPixels(p.height)));
    }
}

// GoogleTest accepts no brackets in a parameter's name, so "btnSelect(1)" becomes "btnSelect1".
// The names must also differ from one another, which the digit that is kept ensures for the button
// arrays.
std::string placementName(const ::testing::TestParamInfo<Placement> &info)
{
    std::string name;
    // The cast matters because isalnum is undefined for a negative char.
    for (const char *c = info.param.name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Controls, PanelPlacement, ::testing::ValuesIn(Placements), placementName);

TEST(TransportPanel, IsARaisedPanelOfItsSize)
{
    TransportPanel panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("pnlControl"));
    EXPECT_EQ(panel.size(), QSize(twipsToPixels(5805), twipsToPixels(2475)));
    EXPECT_EQ(panel.frameShape(), QFrame::Panel);
    EXPECT_EQ(panel.frameShadow(), QFrame::Raised);
}

// Some tests here reach a control by name and others through panelView. This one ties the two
// together, so that two swapped pointers fail here and do not mislead the rest.
TEST(TransportPanel, MembersAreTheNamedControls)
{
    TransportPanel panel;
    EXPECT_EQ(panelView(panel).lblTotalCaption->objectName(), QStringLiteral("lblTotalCaption"));
    EXPECT_EQ(panelView(panel).lblTotal->objectName(), QStringLiteral("lblTotal"));
    EXPECT_EQ(panelView(panel).lblCurrentCaption->objectName(),
              QStringLiteral("lblCurrentCaption"));
    EXPECT_EQ(panelView(panel).lblCurrent->objectName(), QStringLiteral("lblCurrent"));
    EXPECT_EQ(panelView(panel).lblSelectionCaption->objectName(),
              QStringLiteral("lblSelectionCaption"));
    EXPECT_EQ(panelView(panel).lblSelection->objectName(), QStringLiteral("lblSelection"));
    EXPECT_EQ(panelView(panel).sldrPlayback->objectName(), QStringLiteral("sldrPlayback"));
    EXPECT_EQ(panelView(panel).lblRecord->objectName(), QStringLiteral("lblRecord"));
    EXPECT_EQ(panelView(panel).tmrPlayBlink->objectName(), QStringLiteral("tmrPlayBlink"));
    EXPECT_EQ(panelView(panel).tmrRecordBlink->objectName(), QStringLiteral("tmrRecordBlink"));
    // The array index must equal the number in the name. For btnCommand it is also the
    // TransportCommand value, which StartsStoppedWithNoCallOpen relies on.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(panelView(panel).btnSelect[i]->objectName(),
                  QStringLiteral("btnSelect(%1)").arg(i));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(panelView(panel).btnCommand[i]->objectName(),
                  QStringLiteral("btnCommand(%1)").arg(i));
}

struct Caption
{
    const char *name;
    const char *text;
};

const Caption Captions[] = {
    {"lblTotalCaption", "Total Length"},
    {"lblCurrentCaption", "Current Position"},
    {"lblSelectionCaption", "Selection Length"},
    {"lblTotal", "00.00"},
    {"lblCurrent", "00.00"},
    {"lblSelection", "00.00"},
    {"btnSelect(0)", "Play Selection"},
    {"btnSelect(1)", "Set Start"},
    {"btnSelect(2)", "Set End"},
    {"btnSelect(3)", "None"},
    {"btnSelect(4)", "All"},
    {"btnCommand(0)", "Rewind"},
    {"btnCommand(1)", "Forward"},
    {"btnCommand(2)", "Play"},
    {"btnCommand(3)", "Pause"},
    {"btnCommand(4)", "Stop"},
    {"btnCommand(5)", "Record"},
};

TEST(TransportPanel, CaptionsFitAndSayWhatTheyShould)
{
    TransportPanel panel;
    for (const Caption &c : Captions) {
        SCOPED_TRACE(c.name);
        const auto *widget = panel.findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_TRUE(widget);
        // Stays empty for a widget that is neither a label nor a button, which then fails the
        // comparison, since no expected caption is empty.
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            text = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            text = button->text();
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        // Measured in the widget's own font. It is a lower bound that leaves out margins and
        // borders.
        EXPECT_GE(widget->width(), widget->fontMetrics().horizontalAdvance(text));
    }
}

struct Colour
{
    const char *name;
    QPalette::ColorRole role;
    QRgb rgb;
};

// &H00C0FFFF& and the like, read as blue, green, red.
const Colour Colours[] = {
    {"lblTotal", QPalette::Window, qRgb(0xFF, 0xFF, 0xC0)},
    {"lblCurrent", QPalette::Window, qRgb(0xC0, 0xFF, 0xC0)},
    {"lblSelection", QPalette::Window, qRgb(0xC0, 0xFF, 0xFF)},
    {"btnCommand(0)", QPalette::ButtonText, qRgb(0xC0, 0x00, 0xC0)},
    {"btnCommand(1)", QPalette::ButtonText, qRgb(0xC0, 0x00, 0xC0)},
    {"btnCommand(2)", QPalette::ButtonText, qRgb(0x00, 0x80, 0x00)},
    {"btnCommand(3)", QPalette::ButtonText, qRgb(0x00, 0xC0, 0xC0)},
    {"btnCommand(4)", QPalette::ButtonText, qRgb(0x00, 0x00, 0xFF)},
    {"btnCommand(5)", QPalette::ButtonText, qRgb(0xC0, 0x00, 0x00)},
    {"lblRecord", QPalette::WindowText, qRgb(0x80, 0x80, 0x80)},
};

// The Active colour group is asked for by name because several of these controls start disabled,
// and a palette may hold other colours for that state.
TEST(TransportPanel, ControlsHaveTheirColours)
{
    TransportPanel panel;
    for (const Colour &c : Colours) {
        SCOPED_TRACE(c.name);
        const auto *widget = panel.findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_TRUE(widget);
        EXPECT_EQ(widget->palette().color(QPalette::Active, c.role).rgb(), c.rgb);
    }
}

// The read-outs are disabled from the start, so a style would normally take their ground from the
// Disabled group. Comparing that group with the Active one shows that the colour was set for both.
TEST(TransportPanel, ReadOutsAreBorderedCentredAndKeepTheirGroundWhenOff)
{
    TransportPanel panel;
    for (QLabel *label :
         {panelView(panel).lblTotal, panelView(panel).lblCurrent, panelView(panel).lblSelection}) {
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->alignment(), Qt::AlignCenter);
        EXPECT_EQ(label->frameShape(), QFrame::Box);
        EXPECT_EQ(label->lineWidth(), 1);
        EXPECT_FALSE(label->isEnabled());
        EXPECT_EQ(label->palette().color(QPalette::Disabled, QPalette::Window),
                  label->palette().color(QPalette::Active, QPalette::Window));
        // The ground is painted, not left to the panel.
        const QImage image = label->grab().toImage();
        // Row 3 lies inside the one-pixel frame near the top edge, where the ground is expected
        // and not the centred text.
        EXPECT_EQ(image.pixel(label->width() / 2, 3),
                  label->palette().color(QPalette::Active, QPalette::Window).rgb());
    }
}

// QLabel::setText is not virtual, so a call through the base class reaches no setText that the
// label's own class might declare. Width and position must therefore follow the text by some other
// route, for short and long texts alike.
TEST(TransportPanel, FormatLabelStaysCentredUnderTheRecordButton)
{
    TransportPanel panel;
    const CommandButton *record = panelView(panel).btnCommand[TransportCommand::Record];
    for (const QString &text : {QStringLiteral("8/8/1"), QStringLiteral("44/16/2"),
                                QStringLiteral("a much longer text")}) {
        SCOPED_TRACE(text.toStdString());
        // As the Options dialog sets it: through QLabel.
        static_cast<QLabel *>(panelView(panel).lblRecord)->setText(text);
        EXPECT_EQ(panelView(panel).lblRecord->alignment(), Qt::AlignCenter);
        EXPECT_EQ(panelView(panel).lblRecord->y(), twipsToPixels(2220));
        EXPECT_GE(panelView(panel).lblRecord->width(),
                  panelView(panel).lblRecord->fontMetrics().horizontalAdvance(text));
        // One pixel of slack is needed because whole-pixel centres are rounded: widths of 60 and
        // 61 cannot share an exact middle.
        EXPECT_NEAR(panelView(panel).lblRecord->geometry().center().x(),
                    record->geometry().center().x(), 1);
    }
}

TEST(TransportPanel, StartsStoppedWithNoCallOpen)
{
    TransportPanel panel;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The loop index doubles as the command. With nothing open, Record alone is enabled and
        // lit; the other five are disabled and dimmed.
        const bool record = TransportCommand(i) == TransportCommand::Record;
        EXPECT_EQ(panelView(panel).btnCommand[i]->isEnabled(), record);
        EXPECT_EQ(shownPicture(panel, TransportCommand(i)), record ? Shown::Lit : Shown::Dimmed);
        // A null and an empty QString compare equal, so this asks just that the tag holds no text.
        EXPECT_EQ(panelView(panel).btnCommand[i]->tag(), QString());
    }
    EXPECT_FALSE(panelView(panel).tmrPlayBlink->isActive());
    EXPECT_FALSE(panelView(panel).tmrRecordBlink->isActive());
    EXPECT_FALSE(panelView(panel).sldrPlayback->isEnabled());
    for (CommandButton *button : panelView(panel).btnSelect)
        EXPECT_FALSE(button->isEnabled());
}

// Whether a picture of the panel has a red of the Record symbol in it.
bool showsRed(const QImage &image)
{
    // The match is exact, alpha included, so blended edge pixels do not count. Callers convert to
    // Format_RGB32 first, which makes pixel() report full alpha as qRgb does.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(192, 0, 0))
                return true;
    return false;
}

// Record's caption colour, 0xC0 being 192, is the very red that showsRed looks for. The second
// check therefore also demands that the disabled button's caption is not drawn in it.
TEST(TransportPanel, ADisabledButtonShowsItsPictureUngreyed)
{
    TransportPanel panel;
    SetTransportMode(panel, QStringLiteral("RECORD"));
    CommandButton *record = panelView(panel).btnCommand[TransportCommand::Record];
    // The test means something only if RECORD mode has disabled the button; an enabled one would
    // show its red anyway.
    ASSERT_FALSE(record->isEnabled());
    EXPECT_TRUE(showsRed(record->grab().toImage().convertToFormat(QImage::Format_RGB32)));
    // Called by hand because no event loop runs here to fire the blink timer. One tick is enough
    // to take the red away.
    panel.recordBlinkTick();
    EXPECT_FALSE(showsRed(record->grab().toImage().convertToFormat(QImage::Format_RGB32)));
}

TEST(TransportPanel, RendersAtItsOwnSize)
{
    TransportPanel panel;
    panelView(panel).lblRecord->setText(QStringLiteral("44/16/2"));
    const QImage image = renderTransportPanel(panel);
    // The image is measured in device pixels and the panel in logical ones, so on a display with a
    // ratio of 2 the image is twice as wide and as high.
    EXPECT_EQ(image.size(), panel.size() * image.devicePixelRatio());
    EXPECT_TRUE(showsRed(image.convertToFormat(QImage::Format_RGB32)));
}

} // namespace
