// What the panel is told of the open call's facts: a closed player shows no shape and no
// loudness, and what was still being read for the call it let go of never reaches the panel.
#include "app/clip/call_facts_view.h"
#include "tests/platform/player/wave_files.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>


namespace {

using Shape = std::shared_ptr<const shape::CallShape>;

class CallFactsViewTest : public ::testing::Test
{
protected:
    QString tone(const char *name, double seconds)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(testwave::writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, seconds,
                                        440, 0.2));
        return path;
    }

    QTemporaryDir dir;
    CallFactsView view;
    QSignalSpy shapes{&view, &CallFactsView::shapeChanged};
    QSignalSpy loudness{&view, &CallFactsView::loudnessChanged};
};

TEST_F(CallFactsViewTest, AClosedPlayerShowsNoShapeAndNoLoudness)
{
    view.callOpened(tone("call.wav", 2));
    ASSERT_TRUE(loudness.wait(10000));
    ASSERT_TRUE(shapes.last()[0].value<Shape>());
    ASSERT_FALSE(loudness.last()[0].toString().isEmpty());

    view.callClosed();
    EXPECT_FALSE(shapes.last()[0].value<Shape>());
    EXPECT_TRUE(loudness.last()[0].toString().isEmpty());
}

TEST_F(CallFactsViewTest, WhatWasStillReadForAClosedCallIsDropped)
{
    // Long enough that the reading is still under way when the player lets go of the call.
    view.callOpened(tone("long.wav", 60));
    view.callClosed();
    const int shapesAtClose = int(shapes.size());
    const int loudnessAtClose = int(loudness.size());
    // The reading is cancelled; whatever it posted before it stopped is handled now.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int i = shapesAtClose; i < shapes.size(); ++i)
        EXPECT_FALSE(shapes[i][0].value<Shape>()) << "a shape after the close";
    for (int i = loudnessAtClose; i < loudness.size(); ++i)
        EXPECT_TRUE(loudness[i][0].toString().isEmpty()) << "a loudness after the close";
    EXPECT_FALSE(shapes.last()[0].value<Shape>());
}

} // namespace
