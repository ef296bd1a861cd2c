// The selection kept with a call over a real network file system: two programs' call libraries,
// each over its own mount of one served calls folder, see what the other kept after their next
// reload, the last of two writes stands in both, and a call's selection dropped by one is gone
// for the other; the call file on the server stays as it was.
#include "app/calllog/call_library.h"
#include "app/calllog/kept_selections.h"
#include "tests/app/network/studios_on_a_share.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

const QString Call = QStringLiteral("Caller» 960717143005 µ1000.wav");

class KeptOnAShare : public OnAShare
{
protected:
    // A call library over the mount named `mount`, read once.
    CallLibrary &library(const QString &mount)
    {
        const auto failed = server->mount(mountPoint(mount));
        EXPECT_FALSE(failed) << failed->toStdString();
        libraries.push_back(std::make_unique<CallLibrary>(CallLibraryPlace{callsFolderOf(mount)}));
        libraries.back()->reload();
        return *libraries.back();
    }
    // The kept selection a library lists for the call, as start and end; none for none.
    static std::optional<std::pair<qint32, qint32>> kept(CallLibrary &library)
    {
        library.reload();
        const std::optional<std::size_t> row = library.find(Call);
        if (!row || !library.calls()[*row].SelectionKept)
            return std::nullopt;
        const CallEntry &entry = library.calls()[*row];
        return std::pair{entry.SelectionStart, entry.SelectionEnd};
    }
    QStringList servedKept() const
    {
        return QDir(served() + u'/' + KeptSelections::folderName()).entryList(QDir::Files);
    }
    void TearDown() override
    {
        libraries.clear();
        OnAShare::TearDown();
    }

    std::vector<std::unique_ptr<CallLibrary>> libraries;
};

TEST_P(KeptOnAShare, EachProgramSeesWhatTheOtherKeptAfterItsReload)
{
    const QByteArray contents = putCall(Call);
    CallLibrary &one = library(QStringLiteral("one"));
    CallLibrary &other = library(QStringLiteral("other"));
    ASSERT_TRUE(one.find(Call));
    ASSERT_TRUE(other.find(Call));

    const files::SystemDone first = one.keepSelection(Call, 100, 700);
    ASSERT_TRUE(first) << first.error().reason().toStdString();
    EXPECT_EQ(kept(other), (std::pair<qint32, qint32>{100, 700}));

    const files::SystemDone second = other.keepSelection(Call, 200, 300);
    ASSERT_TRUE(second) << second.error().reason().toStdString();
    EXPECT_EQ(kept(one), (std::pair<qint32, qint32>{200, 300})) << "the last write stands";
    EXPECT_EQ(servedKept().size(), 1) << servedKept().join(u' ').toStdString();

    ASSERT_TRUE(one.forgetSelection(Call));
    EXPECT_EQ(kept(other), std::nullopt);
    QFile served(this->served() + u'/' + Call);
    ASSERT_TRUE(served.open(QIODevice::ReadOnly));
    EXPECT_EQ(served.readAll(), contents) << "the call file is as it was";
}

INSTANTIATE_TEST_SUITE_P(Share, KeptOnAShare,
                         ::testing::Values(FileServerKind::Sftp, FileServerKind::Smb), kindOfShare);

} // namespace
