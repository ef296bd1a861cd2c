// The facts of the open call read off the GUI thread: the shape first, then the loudness, the
// cache on a second opening, and the reading of a call cancelled when another is opened.
#include "app/clip/call_facts_loader.h"
#include "tests/platform/player/wave_files.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

namespace {

using Outcome = CallFactsLoader::Outcome;

class CallFactsLoaderTest : public ::testing::Test
{
protected:
    // A call of `seconds` of a 1 kHz tone at `peak` in both channels, 44100 Hz, 16 bits.
    QString call(const char *name, double seconds, double peak)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(testwave::writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, seconds,
                                        1000, peak));
        return path;
    }

    QTemporaryDir dir;
    CallFactsLoader loader;
    QSignalSpy shapes{&loader, &CallFactsLoader::shapeReady};
    QSignalSpy loudness{&loader, &CallFactsLoader::loudnessReady};
};

TEST_F(CallFactsLoaderTest, TellsTheShapeAndThenTheLoudness)
{
    const QString path = call("tone.wav", 3, 0.1);
    const QFuture<Outcome> job = loader.load(path);
    ASSERT_TRUE(loudness.wait(10000));
    EXPECT_EQ(job.result(), Outcome::Done);
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_EQ(shapes[0][0].toString(), path);
    const auto shape = shapes[0][1].value<std::shared_ptr<const shape::CallShape>>();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->frames, 3 * 44100);
    EXPECT_NEAR(shape->high[100], 3277, 40);
    EXPECT_EQ(loudness[0][0].toString(), path);
    EXPECT_NEAR(loudness[0][1].toDouble(), -20.0, 0.3);
}

TEST_F(CallFactsLoaderTest, ACallOpenedAgainIsToldFromTheCacheAtOnce)
{
    const QString path = call("tone.wav", 1, 0.1);
    loader.load(path);
    ASSERT_TRUE(loudness.wait(10000));
    shapes.clear();
    loudness.clear();
    const QFuture<Outcome> again = loader.load(path);
    // Before any event is handled: nothing was read again.
    EXPECT_TRUE(again.isFinished());
    ASSERT_EQ(shapes.size(), 1);
    ASSERT_EQ(loudness.size(), 1);
    EXPECT_NEAR(loudness[0][1].toDouble(), -20.0, 0.3);
}

TEST_F(CallFactsLoaderTest, ACallChangedOnDiskIsReadAgain)
{
    const QString path = call("tone.wav", 1, 0.1);
    loader.load(path);
    ASSERT_TRUE(loudness.wait(10000));
    call("tone.wav", 2, 0.5);
    shapes.clear();
    loudness.clear();
    loader.load(path);
    ASSERT_TRUE(loudness.wait(10000));
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_EQ(shapes[0][1].value<std::shared_ptr<const shape::CallShape>>()->frames, 2 * 44100);
    EXPECT_NEAR(loudness[0][1].toDouble(), 20 * std::log10(0.5), 0.3);
}

// A long call's reading is under way when the next is opened: it stops, and nothing of it is
// told.
TEST_F(CallFactsLoaderTest, OpeningAnotherCallCancelsTheReadingOfTheFirst)
{
    const QString first = call("long.wav", 120, 0.5);
    const QString second = call("short.wav", 1, 0.1);
    QFuture<Outcome> firstJob = loader.load(first);
    const QFuture<Outcome> secondJob = loader.load(second);
    ASSERT_TRUE(loudness.wait(10000));
    firstJob.waitForFinished();
    EXPECT_EQ(firstJob.result(), Outcome::Cancelled);
    EXPECT_EQ(secondJob.result(), Outcome::Done);
    QCoreApplication::processEvents();
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_EQ(shapes[0][0].toString(), second);
    ASSERT_EQ(loudness.size(), 1);
    EXPECT_EQ(loudness[0][0].toString(), second);
}

TEST_F(CallFactsLoaderTest, AFileThatCannotBeReadTellsNothing)
{
    const QString path = dir.filePath(QStringLiteral("text.wav"));
    ASSERT_TRUE(testwave::writeBytes(path, QByteArray("no sound in here")));
    QFuture<Outcome> job = loader.load(path);
    job.waitForFinished();
    EXPECT_EQ(job.result(), Outcome::Failed);
    EXPECT_EQ(loader.load(dir.filePath(QStringLiteral("none.wav"))).result(), Outcome::Failed);
    QCoreApplication::processEvents();
    EXPECT_EQ(shapes.size(), 0);
    EXPECT_EQ(loudness.size(), 0);
}

} // namespace
