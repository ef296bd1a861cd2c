/*
 * Saves and restores a window's place and size through a temporary settings store and checks the
 * pixels that come out. The store holds twips, 15 to the pixel, under keys made of a tag and an
 * edge or extent, such as MainTop. Restoring sets the position first and the size second, because
 * a window without a stored place is centred by the size it has at that moment. Values that are
 * missing, unreadable or impossible to save are each tried, to show that they affect nothing
 * beyond themselves.
 */
#include "app/settings/setting_keys.h"
#include "app/settings/window_placement.h"
#include "app/twips.h"
#include "platform/settings_store/settings_store.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace setting_keys;

const QString Main = QStringLiteral("Main");
// The main window as designed, and the size it is given when nothing is stored.
constexpr int DesignWidth = 5985, DesignHeight = 7800;
// Differs from the designed size in both directions, so a test can tell which of the two was used.
constexpr int DefaultWidth = 6100, DefaultHeight = 8000;

class WindowPlacement : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings_store::setFolder(dir.path());
        // Centring uses the window's current size, so each test starts from the designed one, 399
        // by 520 pixels.
        window.resize(twipsToPixels(DesignWidth), twipsToPixels(DesignHeight));
    }
    // Resets the process-wide folder before dir is destroyed and its directory removed.
    void TearDown() override { settings_store::setFolder(QString()); }

    static void store(const QString &key, const QString &value)
    {
        ASSERT_TRUE(settings_store::WriteSetting(Application, Display, key, value));
    }
    static QString stored(const QString &key)
    {
        return settings_store::ReadSetting(Application, Display, key, QStringLiteral("<absent>"));
    }
    // The order matters: with the size restored first, a first start would centre a window of 6100
    // by 8000 twips instead of the designed one.
    void restore()
    {
        RestoreWindowPosition(&window, Main);
        RestoreWindowSize(&window, Main, DefaultWidth, DefaultHeight);
    }
    // Takes the whole screen, including any part a taskbar covers.
    QSize screenTwips() const
    {
        const QSize pixels = window.screen()->geometry().size();
        return QSize(pixelsToTwips(pixels.width()), pixelsToTwips(pixels.height()));
    }

    QTemporaryDir dir;
    QWidget window;
};

TEST_F(WindowPlacement, FirstStartCentresTheDesignedWindowAndGivesItTheDefaultSize)
{
    // Moves the window off the expected spot, so the test can't pass with a window that was never
    // moved.
    window.move(3, 4);
    restore();
    const int top = (screenTwips().height() - DesignHeight) / 2;
    const int left = (screenTwips().width() - DesignWidth) / 2;
    EXPECT_EQ(window.pos(), QPoint(twipsToPixels(left), twipsToPixels(top)));
    EXPECT_EQ(window.size(), QSize(twipsToPixels(DefaultWidth), twipsToPixels(DefaultHeight)));
}

TEST_F(WindowPlacement, StoredValuesAreAppliedAsTheyAreEvenOffTheScreen)
{
    store(QStringLiteral("MainTop"), QStringLiteral("-3000"));
    store(QStringLiteral("MainLeft"), QString::number(screenTwips().width() + 1500));
    store(QStringLiteral("MainWidth"), QStringLiteral("4500"));
    store(QStringLiteral("MainHeight"), QStringLiteral("9000"));
    restore();
    // -3000 twips are -200 pixels, kept although the window's top is then above the screen. The
    // left edge is likewise kept 100 pixels beyond the right side.
    EXPECT_EQ(window.pos(), QPoint(twipsToPixels(screenTwips().width() + 1500), -200));
    EXPECT_EQ(window.size(), QSize(300, 600));
}

struct BadValue
{
    const char *what;
    const char *key;
    const char *value;
};

class StoredPlacementValue : public WindowPlacement, public ::testing::WithParamInterface<BadValue>
{
};

// A stored text that is not a number leaves its own edge or extent as it was, and only that.
TEST_P(StoredPlacementValue, ThatIsNotANumberLeavesItsEdgeAsItWas)
{
    store(QStringLiteral("MainTop"), QStringLiteral("1500"));
    store(QStringLiteral("MainLeft"), QStringLiteral("3000"));
    store(QStringLiteral("MainWidth"), QStringLiteral("6000"));
    store(QStringLiteral("MainHeight"), QStringLiteral("7500"));
    // Overwrites one of the four good values with the bad one, so the other three must still be
    // applied.
    store(QString::fromLatin1(GetParam().key), QString::fromLatin1(GetParam().value));
    // None of these numbers equals a restored one (100, 200, 400, 500) for its own edge, so an
    // edge left alone can be told from one that was set.
    window.setGeometry(7, 8, 90, 100);
    restore();

    const QString key = QString::fromLatin1(GetParam().key);
    EXPECT_EQ(window.y(), key == QLatin1String("MainTop") ? 8 : 100);
    EXPECT_EQ(window.x(), key == QLatin1String("MainLeft") ? 7 : 200);
    EXPECT_EQ(window.width(), key == QLatin1String("MainWidth") ? 90 : 400);
    EXPECT_EQ(window.height(), key == QLatin1String("MainHeight") ? 100 : 500);
}

// Only whole numbers that fit 32 bits count. "1500.5" and "8e3" are refused although they would
// parse as floating point, and "6100tw" is not cut down to its leading digits.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredPlacementValue,
    ::testing::Values(BadValue{"top_text", "MainTop", "high"}, BadValue{"top_empty", "MainTop", ""},
                      BadValue{"left_fraction", "MainLeft", "1500.5"},
                      BadValue{"left_beyond_32_bits", "MainLeft", "99999999999"},
                      BadValue{"width_with_unit", "MainWidth", "6100tw"},
                      BadValue{"height_exponent", "MainHeight", "8e3"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(WindowPlacement, SavedTwipsRestoreTheSameWindow)
{
    window.setGeometry(100, 50, 300, 400);
    SaveWindowPosition(&window, Main);
    SaveWindowSize(&window, Main);
    // Each pixel is 15 twips, so 50 becomes 750 and 300 becomes 4500. The list also fixes the
    // order: top, left, width, height.
    EXPECT_EQ(settings_store::ReadSection(Application, Display),
              (QList<settings_store::SettingEntry>{
                  {QStringLiteral("MainTop"), QStringLiteral("750")},
                  {QStringLiteral("MainLeft"), QStringLiteral("1500")},
                  {QStringLiteral("MainWidth"), QStringLiteral("4500")},
                  {QStringLiteral("MainHeight"), QStringLiteral("6000")}}));

    // A second window at the designed size, so its geometry can only have come from the store.
    QWidget next;
    next.resize(twipsToPixels(DesignWidth), twipsToPixels(DesignHeight));
    RestoreWindowPosition(&next, Main);
    RestoreWindowSize(&next, Main, DefaultWidth, DefaultHeight);
    EXPECT_EQ(next.geometry(), QRect(100, 50, 300, 400));
}

// Saves under the tag Setup while a value for Main exists, which must neither be overwritten nor
// be used when Setup is restored.
TEST_F(WindowPlacement, EachTagHasItsOwnKeys)
{
    store(QStringLiteral("MainTop"), QStringLiteral("1500"));
    window.setGeometry(0, 0, 90, 100);
    SaveWindowPosition(&window, QStringLiteral("Setup"));
    EXPECT_EQ(stored(QStringLiteral("SetupTop")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("MainTop")), QStringLiteral("1500"));
    RestoreWindowPosition(&window, QStringLiteral("Setup"));
    EXPECT_EQ(window.y(), 0);
}

TEST_F(WindowPlacement, AStoreThatCannotBeSavedLosesOnlyThePlacement)
{
    settings_store::setFolder(dir.filePath(QStringLiteral("missing/and/unmakeable")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("missing")));
    // A plain file takes the name of a folder in the middle of the path, so the store's folder
    // can't be created.
    QFile blocker(dir.filePath(QStringLiteral("missing/and")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    window.setGeometry(100, 50, 300, 400);
    SaveWindowPosition(&window, Main);
    SaveWindowSize(&window, Main);
    EXPECT_EQ(stored(QStringLiteral("MainTop")), QStringLiteral("<absent>"));
    // Saving only reads the window, so a failed save leaves it where it was.
    EXPECT_EQ(window.geometry(), QRect(100, 50, 300, 400));
}

} // namespace
