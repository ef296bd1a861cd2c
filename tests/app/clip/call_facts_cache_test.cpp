// The facts of the calls opened last: kept by path, size and time of change, the call used
// longest ago going first.
#include "app/clip/call_facts_cache.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utime.h>

namespace {

// Fills the cache with hand-made keys and facts, which need no files, to check what it keeps,
// replaces and tells apart; the last test takes keys from a real file. Keys made here share size
// 100 and time 5, so they differ by path alone.
CallFileKey key(const char *path)
{
    return CallFileKey{QString::fromLatin1(path), 100, 5};
}

CallFacts facts(int frames)
{
    // The frame count serves as a tag to tell one call's facts from another's; the loudness is
    // left without a value.
    auto s = std::make_shared<shape::CallShape>();
    s->frames = frames;
    return CallFacts{s, std::nullopt};
}

TEST(CallFactsCache, KeepsTheCallsUsedLast)
{
    CallFactsCache cache(2);
    cache.put(key("a"), facts(1));
    cache.put(key("b"), facts(2));
    // The lookup itself changes the order. Without it a would be the oldest of the two when c
    // arrives, and a, not b, would go.
    ASSERT_TRUE(cache.find(key("a"))); // a is now used last
    cache.put(key("c"), facts(3));
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_FALSE(cache.find(key("b")));
    ASSERT_TRUE(cache.find(key("a")));
    EXPECT_EQ(cache.find(key("a"))->shape->frames, 1);
    ASSERT_TRUE(cache.find(key("c")));
}

TEST(CallFactsCache, PutAgainReplacesTheFactsOfTheSameCall)
{
    CallFactsCache cache;
    cache.put(key("a"), facts(1));
    cache.put(key("a"), CallFacts{facts(1).shape, -23.5});
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.find(key("a"))->loudnessLufs, -23.5);
}

TEST(CallFactsCache, AnotherSizeOrTimeOfChangeIsAnotherCall)
{
    CallFactsCache cache;
    cache.put(CallFileKey{QStringLiteral("a"), 100, 5}, facts(1));
    EXPECT_FALSE(cache.find(CallFileKey{QStringLiteral("a"), 101, 5}));
    EXPECT_FALSE(cache.find(CallFileKey{QStringLiteral("a"), 100, 6}));
    EXPECT_TRUE(cache.find(CallFileKey{QStringLiteral("a"), 100, 5}));
}

TEST(CallFileKey, FollowsTheFileOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("call.wav"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1234");
    file.close();
    const std::optional<CallFileKey> before = callFileKey(path);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->path, path);
    EXPECT_EQ(before->size, 4);

    // The size stays 4, so only the time of change, set back to 1000 seconds after the epoch, can
    // make the keys differ.
    const utimbuf earlier{1000, 1000};
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &earlier), 0);
    const std::optional<CallFileKey> touched = callFileKey(path);
    ASSERT_TRUE(touched);
    EXPECT_NE(*touched, *before);
    EXPECT_FALSE(callFileKey(dir.filePath(QStringLiteral("none.wav"))));
}

} // namespace
