// The marks of a call being recorded: which press marks what, what the panel shows and a
// listener hears, and the stretch of the call file they come to.
#include "app/transport/recording_marks.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

void PrintTo(const MarkedPart &part, std::ostream *out)
{
    *out << part.start << " to ";
    if (part.end)
        *out << *part.end;
    else
        *out << "the end";
}

namespace {

struct MarksCase
{
    const char *name;
    // The record times of the presses, in order.
    std::vector<quint32> presses;
    const char *caption;
    // What the last press is heard as.
    const char *spoken;
    quint32 leadInMs;
    quint32 fileMs;
    std::optional<MarkedPart> part;
};

void PrintTo(const MarksCase &c, std::ostream *out)
{
    *out << c.name;
}

class MarksTable : public ::testing::TestWithParam<MarksCase>
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(MarksTable, PressesMarkInThenOutAndGiveTheStretchOfTheFile)
{
    const MarksCase &c = GetParam();
    RecordingMarks marks;
    std::optional<RecordingMarks::Placed> last;
    for (const quint32 ms : c.presses)
        last = marks.mark(ms);
    EXPECT_EQ(marks.caption(), QString::fromUtf8(c.caption));
    EXPECT_EQ(last ? marks.spoken(*last) : QString(), QString::fromUtf8(c.spoken));
    EXPECT_EQ(markedPart(marks, c.leadInMs, c.fileMs), c.part);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, MarksTable,
    ::testing::Values(MarksCase{"None", {}, "", "", 0, 60000, std::nullopt},
                      MarksCase{"InOnly",
                                {12345},
                                "Mark 12.3 –",
                                "Mark in at 12.3 seconds",
                                0,
                                60000,
                                MarkedPart{12345, std::nullopt}},
                      MarksCase{"InAndOut",
                                {12300, 20100},
                                "Mark 12.3 – 20.1",
                                "Mark out at 20.1 seconds, 7.8 seconds",
                                0,
                                60000,
                                MarkedPart{12300, 20100}},
                      MarksCase{"ThirdPressStartsANewPair",
                                {12300, 20100, 30000},
                                "Mark 30.0 –",
                                "Mark in at 30.0 seconds",
                                0,
                                60000,
                                MarkedPart{30000, std::nullopt}},
                      MarksCase{"FourthPressEndsTheNewPair",
                                {12300, 20100, 30000, 31500},
                                "Mark 30.0 – 31.5",
                                "Mark out at 31.5 seconds, 1.5 seconds",
                                0,
                                60000,
                                MarkedPart{30000, 31500}},
                      // A clock that went back: the pair is taken in order.
                      MarksCase{"OutBeforeIn",
                                {20100, 12300},
                                "Mark 12.3 – 20.1",
                                "Mark out at 12.3 seconds, 7.8 seconds",
                                0,
                                60000,
                                MarkedPart{12300, 20100}},
                      MarksCase{"BothAtOneTime",
                                {5000, 5000},
                                "Mark 5.0 – 5.0",
                                "Mark out at 5.0 seconds, 0.0 seconds",
                                0,
                                60000,
                                MarkedPart{5000, 5000}},
                      // The file begins with the pre-roll: the marks lie that much later in it.
                      MarksCase{"AfterAPreRoll",
                                {1000, 3000},
                                "Mark 1.0 – 3.0",
                                "Mark out at 3.0 seconds, 2.0 seconds",
                                500,
                                10000,
                                MarkedPart{1500, 3500}},
                      // A file that holds less than the clock measured: the marks stay inside it.
                      MarksCase{"PastTheFilesEnd",
                                {8000, 12000},
                                "Mark 8.0 – 12.0",
                                "Mark out at 12.0 seconds, 4.0 seconds",
                                500,
                                10000,
                                MarkedPart{8500, 10000}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RecordingMarks, ClearedThereAreNoneAndTheNextPressMarksIn)
{
    RecordingMarks marks;
    marks.mark(1000);
    marks.mark(2000);
    marks.clear();
    EXPECT_EQ(marks.caption(), QString());
    EXPECT_EQ(markedPart(marks, 0, 60000), std::nullopt);
    marks.mark(1000);
    EXPECT_EQ(marks.mark(4000), RecordingMarks::Placed::Out) << "a new pair after the clear";
}

} // namespace
