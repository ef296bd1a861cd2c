// The selections kept beside the calls of a folder: one name a call, the one that stands of
// names left by two studios writing at once or a write cut off, the other calls untouched,
// and nothing written through a link.
#include "app/calllog/kept_selections.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <unistd.h>

namespace {

const QString First = QStringLiteral("Caller» 960717143005 µ60000.wav");
const QString Second = QStringLiteral("Other» 960718100000 µ30000.wav");
const KeptCallKey FirstKey{960717143005, 60000};
const KeptCallKey SecondKey{960718100000, 30000};

class KeptSelectionsTest : public ::testing::Test
{
protected:
    QString hidden() const { return folder.path() + u'/' + KeptSelections::folderName(); }
    QStringList names() const { return QDir(hidden()).entryList(QDir::Files, QDir::Name); }
    // A name as a studio left it, written by hand.
    void leave(const char *name)
    {
        ASSERT_TRUE(QDir().mkpath(hidden()));
        QFile file(hidden() + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    KeptSelection loaded(KeptCallKey key)
    {
        const auto map = kept.load();
        EXPECT_TRUE(map) << map.error().reason().toStdString();
        EXPECT_EQ(map->count(key), 1);
        return map->value(key);
    }

    QTemporaryDir folder;
    KeptSelections kept{folder.path()};
};

TEST_F(KeptSelectionsTest, AFolderWithoutThemKeepsNone)
{
    const auto map = kept.load();
    ASSERT_TRUE(map);
    EXPECT_TRUE(map->isEmpty());
    EXPECT_TRUE(kept.remove(First));
}

// Two studios over the folder, each writing the same call in turn: each sees the other's last
// write, the folder holds one name for it, and the other call's stays.
TEST_F(KeptSelectionsTest, TwoWritersInTurnLeaveOneNameACallAndTheLastStands)
{
    const KeptSelections otherStudio(folder.path());
    ASSERT_TRUE(kept.keep(Second, {1, 2, 7}));
    for (int turn = 0; turn < 4; ++turn) {
        const KeptSelections &writer = turn % 2 ? otherStudio : kept;
        ASSERT_TRUE(writer.keep(First, {turn * 10, turn * 10 + 5, 9}));
        EXPECT_EQ(loaded(FirstKey).start, turn * 10);
        EXPECT_EQ(names().size(), 2) << names().join(u' ').toStdString();
    }
    EXPECT_EQ(loaded(SecondKey).end, 2);
    ASSERT_TRUE(otherStudio.remove(First));
    EXPECT_EQ(names().size(), 1);
    EXPECT_EQ(loaded(SecondKey).start, 1);
}

struct LeftCase
{
    const char *why;
    std::vector<const char *> names;
    qint32 standingStart;
};

void PrintTo(const LeftCase &c, std::ostream *os)
{
    *os << c.why;
}

class LeftNames : public KeptSelectionsTest, public ::testing::WithParamInterface<LeftCase>
{
};

// Names left beside each other: the later generation stands, and of one generation written
// at once the greater selection, in every studio alike; the next write removes them all.
TEST_P(LeftNames, TheOneThatStandsIsTakenAndTheNextWriteClearsThem)
{
    for (const char *name : GetParam().names)
        leave(name);
    EXPECT_EQ(loaded(FirstKey).start, GetParam().standingStart);
    ASSERT_TRUE(kept.keep(First, {42, 43, 0x9}));
    // What is no kept name is no one's to remove.
    EXPECT_EQ(names().filter(QStringLiteral("_0000000000000009_")),
              QStringList{QStringLiteral("960717143005_60000_0000000000000009_3_42_43")});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftNames,
    ::testing::Values(LeftCase{"a write cut off before it removed the older name",
                               {"960717143005_60000_0000000000000009_1_100_200",
                                "960717143005_60000_0000000000000009_2_300_400"},
                               300},
                      LeftCase{"two studios writing the same generation",
                               {"960717143005_60000_0000000000000009_2_300_400",
                                "960717143005_60000_0000000000000009_2_500_600", "not a kept name",
                                "960717143005_60000_09_1_2"},
                               500}),
    [](const auto &info) { return info.index == 0 ? "CutOff" : "AtOnce"; });

TEST_F(KeptSelectionsTest, AStartNameKeepsNone)
{
    const files::SystemDone done = kept.keep(QStringLiteral("NEW » 960717143005 .wav"), {1, 2, 3});
    EXPECT_EQ(done.error().code(), EINVAL);
    EXPECT_FALSE(QFile::exists(hidden()));
}

// A link where the hidden folder belongs is neither read nor written through.
TEST_F(KeptSelectionsTest, ALinkAtTheHiddenFolderIsRefused)
{
    QTemporaryDir elsewhere;
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(),
                        QFile::encodeName(hidden()).constData()),
              0);
    EXPECT_FALSE(kept.keep(First, {1, 2, 3}));
    EXPECT_FALSE(kept.load());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// The content hash tells apart two files of one stamp and length, and not one file renamed.
TEST_F(KeptSelectionsTest, TheContentHashFollowsTheBytesNotTheName)
{
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.path() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(First, QByteArray(5000, 'a'));
    write(Second, QByteArray(5000, 'a'));
    write(QStringLiteral("longer"), QByteArray(5001, 'a'));
    write(QStringLiteral("other"), QByteArray(5000, 'a').replace(4000, 1, "b"));
    const auto hash = [&](const QString &name) {
        return *callContentHash(folder.path() + u'/' + name);
    };
    EXPECT_EQ(hash(First), hash(Second));
    EXPECT_NE(hash(First), hash(QStringLiteral("longer")));
    EXPECT_NE(hash(First), hash(QStringLiteral("other")));
    EXPECT_EQ(callContentHash(folder.path() + QStringLiteral("/gone")).error().code(), ENOENT);
}

} // namespace
