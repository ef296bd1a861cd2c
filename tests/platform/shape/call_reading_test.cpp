// A call's shape and loudness read on a thread of the pool and handed to the context's thread,
// and nothing handed over once the reading is cancelled.
#include "platform/shape/call_reading.h"
#include "tests/platform/player/wave_files.h"

#include <QCoreApplication>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <thread>

namespace {

// The callbacks and the assertions share the two vectors without a lock, which works because
// context is created on the test's thread and its events run only when a test calls processEvents.
// Each test keeps its reading in a local variable, so the reading is destroyed before the fixture
// members its callbacks use.
class CallReadingTest : public ::testing::Test
{
protected:
    QString call(double seconds)
    {
        std::vector<double> samples;
        // Two seconds give 2 * 8000 = 16000 samples, the frame count the first test expects back.
        for (int i = 0; i < int(seconds * 8000); ++i)
            samples.push_back(0.1 * std::sin(2 * 3.14159265358979 * 1000 * i / 8000.0));
        const QString path = dir.filePath(QStringLiteral("call.wav"));
        EXPECT_TRUE(
            testwave::writeSamples(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, samples));
        return path;
    }
    std::unique_ptr<shape::CallReading> read(const QString &path, bool readShape = true)
    {
        return std::make_unique<shape::CallReading>(
            path, readShape, &context,
            [this](std::shared_ptr<const shape::CallShape> s) {
                EXPECT_EQ(std::this_thread::get_id(), guiThread);
                shapes.push_back(std::move(s));
            },
            [this](double lufs) {
                EXPECT_EQ(std::this_thread::get_id(), guiThread);
                loudness.push_back(lufs);
            });
    }
    QTemporaryDir dir;
    QObject context;
    const std::thread::id guiThread = std::this_thread::get_id();
    std::vector<std::shared_ptr<const shape::CallShape>> shapes;
    std::vector<double> loudness;
};

TEST_F(CallReadingTest, HandsTheShapeAndTheLoudnessToTheContextsThread)
{
    const auto reading = read(call(2));
    // Waiting blocks this thread without running its events, so whatever the reading posted is
    // still queued and both vectors stay empty until processEvents.
    reading->future().waitForFinished();
    EXPECT_EQ(reading->future().result(), shape::ReadingOutcome::Done);
    EXPECT_TRUE(shapes.empty() && loudness.empty()) << "handed over before the events ran";
    QCoreApplication::processEvents();
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0]->frames, 16000);
    ASSERT_EQ(loudness.size(), 1u);
    // A peak of 0.1 is -20 dBFS. That tone in both channels would read -20 LUFS; in the single
    // channel written here it has half the power, 3 dB less.
    EXPECT_NEAR(loudness[0], -23.0, 0.3);
}

TEST_F(CallReadingTest, ReadsOnlyTheLoudnessWhenTheShapeIsKnown)
{
    const auto reading = read(call(2), false);
    reading->future().waitForFinished();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shapes.empty());
    EXPECT_EQ(loudness.size(), 1u);
}

// Learnt, posted, and still not handed over: the cancel came first on the context's thread.
TEST_F(CallReadingTest, NothingIsHandedOverOnceCancelled)
{
    const auto reading = read(call(2));
    reading->future().waitForFinished();
    // The reading has already finished, so this cancel can only stop what is queued for the
    // context, not the work itself.
    reading->cancel();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shapes.empty());
    EXPECT_TRUE(loudness.empty());
}

TEST_F(CallReadingTest, AFileThatCannotBeReadFails)
{
    // Nothing creates none.wav in the fresh temporary directory, so the reading has no file to
    // open.
    const auto reading = read(dir.filePath(QStringLiteral("none.wav")));
    reading->future().waitForFinished();
    EXPECT_EQ(reading->future().result(), shape::ReadingOutcome::Failed);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shapes.empty() && loudness.empty());
}

} // namespace
