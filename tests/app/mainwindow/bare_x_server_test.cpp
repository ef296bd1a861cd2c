// The main window on a virtual X server with no window manager, where nothing holds a window to
// its size hints: any client may resize it, as a tiling window manager would. Skipped, with the
// reason, where Xvfb or the X utilities are missing.
#include "app/mainwindow/main_window.h"
#include "app/twips.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/app/mainwindow/desktop_session.h"
#include "tests/app/mainwindow/laid_out.h"
#include "tests/app/mainwindow/program_folder.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString g_unavailable; // why the tests cannot run here; empty where they can

class BareServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!g_unavailable.isEmpty())
            GTEST_SKIP() << g_unavailable.toStdString();
        for (const char *tool : {"xdotool", "xwininfo", "xprop"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (Debian packages xdotool, x11-utils)";
        wavein::setActiveDriver(&sim);
        settings_store::setFolder(config.path());
    }
    void TearDown() override
    {
        settings_store::setFolder(QString());
        wavein::setActiveDriver(nullptr);
    }

    wavein::SimulatedDriver sim;
    ProgramFolder folder;
    QTemporaryDir config;
};

// Another client resizes the window on the X server: the window puts its width back, and its
// least height, and lays itself out for the height it keeps.
TEST_F(BareServer, AResizeFromOutsideIsPutRight)
{
    MainWindow w(folder.path());
    w.show();
    const int width = twipsToPixels(6100); // no frame: the window's own area is all there is
    ASSERT_TRUE(settle([&] { return areaOnScreen(w).width() == width; }))
        << "shown " << areaOnScreen(w).width() << " wide";
    EXPECT_TRUE(frameExtents(w).isNull()) << "no window manager frames it";
    struct Resize
    {
        int width, height; // asked by the other client, in pixels
        int keptHeight;
    };
    for (const Resize r :
         {Resize{600, 300, 300}, Resize{200, 500, 500}, Resize{600, 100, twipsToPixels(4215)}}) {
        SCOPED_TRACE(testing::Message() << r.width << " x " << r.height);
        runForOutput(QStandardPaths::findExecutable(QStringLiteral("xdotool")),
                     {QStringLiteral("windowsize"), QString::number(w.winId()),
                      QString::number(r.width), QString::number(r.height)});
        const QSize kept(width, r.keptHeight);
        EXPECT_TRUE(settle([&] { return areaOnScreen(w).size() == kept && w.size() == kept; }))
            << "on the server " << areaOnScreen(w).width() << " x " << areaOnScreen(w).height()
            << ", the window " << w.width() << " x " << w.height();
        expectLaidOut(w);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return runTestsOnADesktop(argc, argv, WindowManager::None, g_unavailable);
}
