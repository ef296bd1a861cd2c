// The main window on a real X server under a real window manager (openbox), which frames the
// window only after it is shown and may offer a maximise button the window does not ask for.
// Skipped, with the reason, where Xvfb, openbox or the X utilities are missing.
#include "app/hosts/g1.h"
#include "app/mainwindow/main_window.h"
#include "app/transport/transport_panel.h"
#include "app/twips.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/app/mainwindow/desktop_session.h"
#include "tests/app/mainwindow/laid_out.h"
#include "tests/app/mainwindow/program_folder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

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

// openbox offers to maximise any window that can be made taller, whatever its hints say: the
// window only grows taller, laid out for its height, and shrinks back when restored.
TEST_F(FramedWindow, MaximisedByTheWindowManagerItOnlyGrowsTaller)
{
    MainWindow w(folder.path());
    showFramed(w);
    const QSize before = outerSize(w);
    const int width = w.width();
    const auto maximised = [&] {
        return windowProperty(w, "_NET_WM_STATE").contains(QStringLiteral("MAXIMIZED"));
    };
    // openbox passes over a request that comes while it is still settling a new window, so the
    // request is made again, as a pager would, until it is carried out.
    const auto ask = [&](StateRequest request, bool done) {
        QElapsedTimer clock;
        clock.start();
        return settle([&] {
            if (maximised() == done && w.isMaximized() == done)
                return true;
            if (clock.elapsed() > 500) {
                askWindowManager(w.winId(), request, "MAXIMIZED_HORZ", "MAXIMIZED_VERT");
                clock.restart();
            }
            return false;
        });
    };
    ASSERT_TRUE(askWindowManager(w.winId(), Add, "MAXIMIZED_HORZ", "MAXIMIZED_VERT"));
    ASSERT_TRUE(ask(Add, true)) << "the window manager maximised it";
    EXPECT_TRUE(settle([&] { return outerSize(w).height() > before.height(); }));
    EXPECT_EQ(w.width(), width) << "no wider";
    expectLaidOut(w);

    ASSERT_TRUE(askWindowManager(w.winId(), Remove, "MAXIMIZED_HORZ", "MAXIMIZED_VERT"));
    ASSERT_TRUE(ask(Remove, false)) << "the window manager restored it";
    EXPECT_EQ(outerSize(w).width(), twipsToPixels(6100));
    expectLaidOut(w);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Every test process gets a configuration folder of its own, the window manager's too.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // Listing the tests needs no desktop.
    DesktopSession desktop;
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    if (!listing && desktop.startServer() && desktop.startWindowManager()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        g_unavailable = desktop.unavailable();
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
