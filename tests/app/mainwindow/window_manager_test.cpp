// The main window on a real X server under a real window manager (openbox), which frames the
// window only after it is shown and may offer a maximise button the window does not ask for.
// Skipped, with the reason, where Xvfb, openbox or the X utilities are missing.
#include "app/hosts/call_grid.h"
#include "app/mainwindow/about_window.h"
#include "app/mainwindow/main_window.h"
#include "app/settings/options_dialog.h"
#include "app/transport/transport_panel.h"
#include "app/twips.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/app/mainwindow/desktop_session.h"
#include "tests/app/mainwindow/laid_out.h"
#include "tests/app/mainwindow/program_folder.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

QString g_unavailable; // why the tests cannot run here; empty where they can

bool framed(const QWidget &w)
{
    const QMargins told = frameExtents(w);
    return w.isVisible() && !told.isNull() && w.windowHandle()->frameMargins() == told;
}

class FramedWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_unavailable.isEmpty())
            GTEST_SKIP() << g_unavailable.toStdString();
        wavein::setActiveDriver(&sim);
        settings_store::setFolder(config.path());
    }
    void TearDown() override
    {
        settings_store::setFolder(QString());
        wavein::setActiveDriver(nullptr);
    }

    static void store(const char *key, const char *value)
    {
        settings_store::WriteSetting(QStringLiteral("Ondavox"), QStringLiteral("Display"),
                                     QString::fromLatin1(key), QString::fromLatin1(value));
    }

    // Shows the window and waits until the window manager manages and has framed it, and the
    // outer-size rules have taken hold of the frame.
    static void showFramed(MainWindow &w)
    {
        w.show();
        ASSERT_TRUE(settle([&] {
            return framed(w) &&
                   windowProperty(w, "WM_STATE").contains(QStringLiteral("window state: Normal"));
        })) << "the window manager framed it";
        ASSERT_TRUE(settle([&] { return outerSize(w).width() == twipsToPixels(6100); }))
            << "outer width " << outerSize(w).width();
    }

    wavein::SimulatedDriver sim;
    ProgramFolder folder;
    QTemporaryDir config;
};

struct StoredCase
{
    const char *what;
    const char *height, *width; // null: not stored
    bool leastHeight;           // the window opens at its least height
};

void PrintTo(const StoredCase &c, std::ostream *os)
{
    *os << c.what;
}

class FramedStoredSize : public FramedWindow, public ::testing::WithParamInterface<StoredCase>
{
};

TEST_P(FramedStoredSize, OpensAtTheOuterSizeTheRulesGive)
{
    const StoredCase &c = GetParam();
    if (c.height)
        store("MainHeight", c.height);
    if (c.width)
        store("MainWidth", c.width);
    MainWindow w(folder.path());
    showFramed(w);
    const QMargins frame = frameExtents(w);
    if (c.leastHeight)
        EXPECT_TRUE(settle([&] { return outerSize(w).height() == twipsToPixels(4215); }))
            << "outer height " << outerSize(w).height();
    else
        EXPECT_EQ(w.height(), twipsToPixels(8000));
    EXPECT_EQ(outerSize(w).width(), twipsToPixels(6100));
    EXPECT_EQ(w.minimumWidth(), w.maximumWidth());
    EXPECT_EQ(w.minimumHeight() + frame.top() + frame.bottom(), twipsToPixels(4215))
        << "the least height counts the frame";
    expectLaidOut(w);
}

INSTANTIATE_TEST_SUITE_P(Settings, FramedStoredSize,
                         ::testing::Values(StoredCase{"nothing_stored", nullptr, nullptr, false},
                                           StoredCase{"height_0", "0", nullptr, true},
                                           StoredCase{"height_3000", "3000", nullptr, true},
                                           StoredCase{"height_4000", "4000", nullptr, true},
                                           StoredCase{"width_0", nullptr, "0", false},
                                           StoredCase{"width_minus_5", nullptr, "-5", false}),
                         [](const auto &info) { return std::string(info.param.what); });

TEST_F(FramedWindow, TellsTheWindowManagerItsOneWidth)
{
    MainWindow w(folder.path());
    showFramed(w);
    const QString hints = windowProperty(w, "WM_NORMAL_HINTS");
    const QString width = QString::number(w.width());
    EXPECT_TRUE(hints.contains(QStringLiteral("minimum size: %1 by").arg(width)) &&
                hints.contains(QStringLiteral("maximum size: %1 by").arg(width)))
        << hints.toStdString();
}

// The operator drags the frame: the width stays, the height follows down to the least one.
TEST_F(FramedWindow, AnOperatorsDragKeepsTheWidthAndTheLeastHeight)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    MainWindow w(folder.path());
    showFramed(w);
    struct Drag
    {
        int width, height; // asked of the window manager, in pixels of the window's own area
        int outerHeight;
    };
    const int frame = frameExtents(w).top() + frameExtents(w).bottom();
    for (const Drag d : {Drag{700, 100, twipsToPixels(4215)}, Drag{200, 700, 700 + frame},
                         Drag{406, 300, 300 + frame}}) {
        SCOPED_TRACE(d.height);
        runForOutput(xdotool, {QStringLiteral("windowsize"), QString::number(w.winId()),
                               QString::number(d.width), QString::number(d.height)});
        EXPECT_TRUE(settle([&] { return outerSize(w).height() == d.outerHeight; }))
            << "outer height " << outerSize(w).height();
        EXPECT_EQ(outerSize(w).width(), twipsToPixels(6100));
        expectLaidOut(w);
    }
}

// Double-clicks the middle of the window's title bar, which the window manager takes as a request
// to maximise the window or to restore it.
void doubleClickTitleBar(const QWidget &w)
{
    const QRect area = areaOnScreen(w);
    const int titleBar = frameExtents(w).top();
    runForOutput(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                 {QStringLiteral("mousemove"), QString::number(area.center().x()),
                  QString::number(area.top() - titleBar / 2), QStringLiteral("click"),
                  QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                  QStringLiteral("80"), QStringLiteral("1")});
}

bool maximisedByTheWindowManager(const QWidget &w)
{
    return windowProperty(w, "_NET_WM_STATE").contains(QStringLiteral("MAXIMIZED"));
}

// What a window asks of the window manager in _MOTIF_WM_HINTS: the functions it offers and the
// decorations it wants, or -1 each where it asks nothing.
struct MotifHints
{
    long functions = -1, decorations = -1;
};

MotifHints motifHints(const QWidget &w)
{
    const QString told = windowProperty(w, "_MOTIF_WM_HINTS");
    const qsizetype equals = told.indexOf(QLatin1Char('='));
    const QStringList values =
        equals < 0 ? QStringList() : told.mid(equals + 1).split(QLatin1Char(','));
    if (values.size() < 3)
        return {};
    const auto number = [](const QString &text) { return text.trimmed().toLong(nullptr, 0); };
    const long flags = number(values[0]);
    MotifHints hints;
    if (flags & 1) // functions given
        hints.functions = number(values[1]);
    if (flags & 2) // decorations given
        hints.decorations = number(values[2]);
    return hints;
}

// The Motif bits for the two buttons.
constexpr long MotifMinimiseFunction = 0x08, MotifMaximiseFunction = 0x10;
constexpr long MotifMinimiseDecoration = 0x20, MotifMaximiseDecoration = 0x40;

// Notes whether the window has ever been told that it is maximised.
class MaximisedWatch : public QObject
{
public:
    explicit MaximisedWatch(QWidget &w) : m_window(w) { w.installEventFilter(this); }
    bool seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::WindowStateChange &&
            m_window.isMaximized())
            m_seen = true;
        return false;
    }

private:
    QWidget &m_window;
    bool m_seen = false;
};

// Two ways the operator asks the window manager to maximise a window.
struct MaximiseCase
{
    const char *what;
    void (*ask)(const QWidget &w);
};

void PrintTo(const MaximiseCase &c, std::ostream *os)
{
    *os << c.what;
}

class FramedMaximise : public FramedWindow, public ::testing::WithParamInterface<MaximiseCase>
{
};

// The main window asks for no maximise button, but openbox offers to maximise any window whose
// height can change, whatever its hints say: the window does not take the state, and keeps the
// size and the layout it had.
TEST_P(FramedMaximise, LeavesTheWindowAsItWas)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    MainWindow w(folder.path());
    showFramed(w);
    const MotifHints hints = motifHints(w);
    EXPECT_EQ(hints.functions & MotifMaximiseFunction, 0) << hints.functions;
    EXPECT_EQ(hints.decorations & MotifMaximiseDecoration, 0) << hints.decorations;
    EXPECT_NE(hints.functions & MotifMinimiseFunction, 0) << "it can be minimised";

    const QSize before = outerSize(w);
    const QPoint place = areaOnScreen(w).topLeft();
    const QRect list = w.pnlMain()->geometry();
    // openbox passes over a request that comes while it is still settling a new window, so the
    // request is made again until the window manager has acted on one: it has maximised the
    // window, or the window has heard that it did.
    MaximisedWatch watch(w);
    const auto acted = [&] { return watch.seen() || maximisedByTheWindowManager(w); };
    ASSERT_TRUE(settle([&] {
        if (!acted()) {
            GetParam().ask(w);
            windowManagerCaughtUp(w);
        }
        return acted();
    })) << "the window manager took the request";
    EXPECT_TRUE(settle([&] {
        return !maximisedByTheWindowManager(w) && !w.isMaximized() && outerSize(w) == before &&
               areaOnScreen(w).topLeft() == place;
    })) << windowProperty(w, "_NET_WM_STATE").toStdString()
        << " outer size " << outerSize(w).width() << " x " << outerSize(w).height() << " at "
        << areaOnScreen(w).x() << ", " << areaOnScreen(w).y();
    EXPECT_EQ(w.pnlMain()->geometry(), list);
    expectLaidOut(w);
}

INSTANTIATE_TEST_SUITE_P(Requests, FramedMaximise,
                         ::testing::Values(MaximiseCase{"double_click_on_the_title_bar",
                                                        &doubleClickTitleBar},
                                           MaximiseCase{"a_pager_asks",
                                                        [](const QWidget &w) {
                                                            askWindowManager(w.winId(), Add,
                                                                             "MAXIMIZED_HORZ",
                                                                             "MAXIMIZED_VERT");
                                                        }}),
                         [](const auto &info) { return std::string(info.param.what); });

// The About window and the Options dialog, each opened from the main window.
struct DialogCase
{
    const char *what;
    std::unique_ptr<QWidget> (*open)(MainWindow &w);
};

void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.what;
}

class FramedDialog : public FramedWindow, public ::testing::WithParamInterface<DialogCase>
{
};

// A dialog has one size: openbox offers no maximise for it, and a double click on its title bar
// leaves it as it was. It asks for no minimise button either, which openbox leaves out only for
// windows of other kinds.
TEST_P(FramedDialog, CannotBeMaximised)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed (Debian package xdotool)";
    MainWindow w(folder.path());
    showFramed(w);
    const std::unique_ptr<QWidget> dialog = GetParam().open(w);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(settle([&] {
        return framed(*dialog) &&
               windowProperty(*dialog, "WM_STATE").contains(QStringLiteral("window state: Normal"));
    })) << "the window manager framed it";
    const MotifHints hints = motifHints(*dialog);
    ASSERT_NE(hints.functions, -1) << "it says what it offers";
    EXPECT_EQ(hints.functions & (MotifMinimiseFunction | MotifMaximiseFunction), 0)
        << hints.functions;
    // A window that names no decorations leaves them to what it offers.
    if (hints.decorations != -1) {
        EXPECT_EQ(hints.decorations & (MotifMinimiseDecoration | MotifMaximiseDecoration), 0)
            << hints.decorations;
    }
    const QString allowed = windowProperty(*dialog, "_NET_WM_ALLOWED_ACTIONS");
    EXPECT_FALSE(allowed.contains(QStringLiteral("MAXIMIZE"))) << allowed.toStdString();

    const QSize before = outerSize(*dialog);
    const QPoint place = areaOnScreen(*dialog).topLeft();
    doubleClickTitleBar(*dialog);
    ASSERT_TRUE(windowManagerCaughtUp(*dialog));
    EXPECT_FALSE(maximisedByTheWindowManager(*dialog));
    EXPECT_FALSE(dialog->isMaximized());
    EXPECT_EQ(outerSize(*dialog), before);
    EXPECT_EQ(areaOnScreen(*dialog).topLeft(), place);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, FramedDialog,
    ::testing::Values(DialogCase{"About",
                                 [](MainWindow &w) {
                                     w.mnuAbout()->trigger();
                                     return std::unique_ptr<QWidget>(w.findChild<AboutWindow *>());
                                 }},
                      // Shown without its modal loop, so that the test goes on while it is open.
                      DialogCase{"Options",
                                 [](MainWindow &w) {
                                     auto setup = std::make_unique<OptionsDialog>(
                                         RecordingSettings(), nullptr, &w);
                                     setup->show();
                                     return std::unique_ptr<QWidget>(std::move(setup));
                                 }}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace

int main(int argc, char **argv)
{
    return runTestsOnADesktop(argc, argv, WindowManager::Openbox, g_unavailable);
}
