// The call list's columns in the main window: every date and time and every length a call can
// show is whole in its column, whatever the font, the room coming from Description; a
// description its column cuts shows whole as a tooltip.
#include "app/calllog/column_texts.h"
#include "app/calllog/format_call_date.h"
#include "app/hosts/call_grid.h"
#include "app/mainwindow/main_window.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/app/mainwindow/program_folder.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

class CallColumnsTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        wavein::setActiveDriver(&sim);
        settings_store::setFolder(config.path());
        font = QApplication::font();
    }
    void TearDown() override
    {
        QApplication::setFont(font);
        settings_store::setFolder(QString());
        wavein::setActiveDriver(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    wavein::SimulatedDriver sim;
    QTemporaryDir config;
    ProgramFolder folder;
    QFont font;
};

// Stamps of every day of a leap year at times that write wide and narrow.
std::vector<QString> manyStamps()
{
    std::vector<QString> stamps;
    for (QDate d(2028, 1, 1); d.year() == 2028; d = d.addDays(1))
        for (const char *time : {"000000", "080808", "125959", "204848", "235959", "101010"})
            stamps.push_back(d.toString(QStringLiteral("yyMMdd")) + QLatin1String(time));
    return stamps;
}

// The font's point size; 0 for the default font.
TEST_P(CallColumnsTest, ShowEveryDateAndLengthWholeTakingTheRoomFromDescription)
{
    if (GetParam() > 0) {
        QFont f = font;
        f.setPointSize(GetParam());
        QApplication::setFont(f);
    }
    MainWindow w(folder.path());
    CallGrid &grid = *w.G1();
    const int stamp = grid.Column(1).Width();
    const int seconds = grid.Column(2).Width();
    int widestDate = 0;
    for (const QString &s : manyStamps())
        widestDate = std::max(widestDate, grid.cellWidthFor(FormatCallDate(s)));
    EXPECT_LE(widestDate, stamp);
    for (const qint32 ms : {0, 999, 120000, 97200000, 99999900, 88888800}) // 97200000: 27 hours
        EXPECT_LE(grid.cellWidthFor(callLengthText(ms)), seconds) << ms;
    EXPECT_EQ(grid.Column(0).Width() + stamp + seconds + 560, grid.Width())
        << "the columns share the grid's width as they did";
    EXPECT_EQ(grid.Width(), 5715) << "the grid, and the window, keep their width";
    // The given widths stay where the font allows them.
    EXPECT_EQ(stamp,
              std::max(2100, grid.cellWidthFor(widestCallDateText(QLocale(), grid.fontMetrics()))));
    EXPECT_EQ(seconds, std::max(700, grid.cellWidthFor(
                                         widestCallLengthText(QLocale(), grid.fontMetrics()))));
    if (GetParam() == 5) {
        EXPECT_EQ(stamp, 2100);
        EXPECT_EQ(seconds, 700);
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, CallColumnsTest, ::testing::Values(0, 5, 12), [](const auto &info) {
    return info.param == 0 ? std::string("DefaultFont") : std::to_string(info.param) + "pt";
});

class CallColumnsTooltipTest : public CallColumnsTest
{
};

// What a help event over a row's description cell shows; nullopt for no tooltip.
std::optional<QString> tooltipOver(CallGrid &grid, int row)
{
    QTableView *view = grid.view();
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QHelpEvent help(QEvent::ToolTip, cell.center(), view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &help);
    if (!QToolTip::isVisible())
        return std::nullopt;
    return QToolTip::text();
}

TEST_F(CallColumnsTooltipTest, ADescriptionCutByItsColumnShowsWholeAsATooltip)
{
    const QString longText = QStringLiteral("Caller from the north studio with a question about "
                                            "the traffic on the ring road this morning");
    const QString calls = folder.path() + QStringLiteral("/Calls");
    ASSERT_TRUE(QDir().mkpath(calls));
    for (const QString &name : {longText + QStringLiteral("» 281231235959 µ1000.wav"),
                                QStringLiteral("Short» 281231235958 µ1000.wav")}) {
        QFile f(calls + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    MainWindow w(folder.path());
    w.show();
    CallGrid &grid = *w.G1();
    grid.Refresh();
    int longRow = -1;
    int shortRow = -1;
    QTableView *view = grid.view();
    ASSERT_EQ(view->model()->rowCount(), 2);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QString text = view->model()->index(row, 0).data().toString();
        (text == longText ? longRow : shortRow) = row;
    }
    ASSERT_GE(longRow, 0);
    ASSERT_GE(shortRow, 0);
    // The whole one first: a tooltip once shown goes only after a delay.
    EXPECT_EQ(tooltipOver(grid, shortRow), std::nullopt) << "a whole description needs none";
    EXPECT_EQ(tooltipOver(grid, longRow), longText);
}

} // namespace
