// The names a recording is given in a real calls folder: a start name nothing has yet, and a
// final name that never replaces another call.
#include "app/calllog/free_call_name.h"

#include "app/calllog/calls_folder.h"
#include "tests/app/calllog/qt_printers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A real, empty calls folder for each test, since the names depend on what is on the disk and not
// on a list held in memory.
class FreeCallNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("Calls")));
        folder = CallsFolder(root.path());
    }
    bool make(const QString &name, const QByteArray &content = "call")
    {
        // NewOnly fails on a name that exists, so a test cannot overwrite a call it has set up.
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::NewOnly) && file.write(content) == content.size();
    }
    QByteArray content(const QString &name) const
    {
        QFile file(folder + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    QStringList names() const
    {
        // System is needed to show links to nothing and other special files. Dot names are not
        // asked for and would not appear.
        QStringList all =
            QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        all.sort();
        return all;
    }

    QTemporaryDir root;
    QString folder;
};

TEST_F(FreeCallNameTest, AStartNameThatIsTakenGoesOnASecond)
{
    // Two seconds before the new year, so that going on a second at a time has to carry into the
    // day, month and year.
    const QDateTime start(QDate(1996, 12, 31), QTime(23, 59, 58));
    // Asking takes nothing: the same name can still be created just below, so the caller has to
    // create the file itself to hold the name.
    EXPECT_EQ(freeCallStartName(folder, start), QStringLiteral("NEW » 961231235958 .wav"));
    // Whatever stands at a name takes it: a call cut off under it, a folder, a link to nothing.
    ASSERT_TRUE(make(QStringLiteral("NEW » 961231235958 .wav")));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("NEW » 961231235959 .wav")));
    // A check that followed the link would find no file and call the name free, though creating a
    // file there anew would fail.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("nothing")),
                            folder + QStringLiteral("/NEW » 970101000000 .wav")));
    // A final name of the same second does not.
    ASSERT_TRUE(make(QStringLiteral("NEW » 970101000001 µ5000.wav")));
    // Second 58 is taken by the file, 59 by the folder and 00 of the new year by the link, so 01
    // is the first one free. The final name of that second differs by its length part and does not
    // stand in the way.
    EXPECT_EQ(freeCallStartName(folder, start), QStringLiteral("NEW » 970101000001 .wav"))
        << "on over the turn of the year";
    EXPECT_EQ(content(QStringLiteral("NEW » 961231235958 .wav")), "call");
}

TEST_F(FreeCallNameTest, AFinalNameThatIsTakenGetsAMillisecondMore)
{
    const QString startName = QStringLiteral("NEW » 961231235959 .wav");
    ASSERT_TRUE(make(startName, "new"));
    ASSERT_TRUE(make(QStringLiteral("NEW » 961231235959 µ41.wav"), "first"));
    ASSERT_TRUE(make(QStringLiteral("NEW » 961231235959 µ42.wav"), "second"));
    // Length 41 is taken, 42 is taken, 43 is free. The number in the name may thus be a little
    // more than the length passed in.
    EXPECT_EQ(giveCallFinalName(folder, startName, 41),
              QStringLiteral("NEW » 961231235959 µ43.wav"));
    // The start name is gone and the two older calls are still there: the file was moved, not
    // copied, and replaced nothing.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("NEW » 961231235959 µ41.wav"),
                                    QStringLiteral("NEW » 961231235959 µ42.wav"),
                                    QStringLiteral("NEW » 961231235959 µ43.wav")}));
    EXPECT_EQ(content(QStringLiteral("NEW » 961231235959 µ41.wav")), "first");
    EXPECT_EQ(content(QStringLiteral("NEW » 961231235959 µ42.wav")), "second");
    EXPECT_EQ(content(QStringLiteral("NEW » 961231235959 µ43.wav")), "new");
}

TEST_F(FreeCallNameTest, AFreeFinalNameIsTheLengthRecorded)
{
    const QString startName = QStringLiteral("NEW » 961231235959 .wav");
    ASSERT_TRUE(make(startName, "new"));
    // The length goes in after the "µ", in the place the start name leaves blank before ".wav"; a
    // name that is free takes the number as it is.
    EXPECT_EQ(giveCallFinalName(folder, startName, 83452),
              QStringLiteral("NEW » 961231235959 µ83452.wav"));
    EXPECT_EQ(names(), QStringList{QStringLiteral("NEW » 961231235959 µ83452.wav")});
}

TEST_F(FreeCallNameTest, ACallThatIsGoneGetsNoFinalName)
{
    errno = 0;
    // Only a taken name is a reason to try the next number. A missing file ends the attempt with
    // no name, and errno still says why when the call returns.
    EXPECT_EQ(giveCallFinalName(folder, QStringLiteral("NEW » 961231235959 .wav"), 0),
              std::nullopt);
    EXPECT_EQ(errno, ENOENT);
    // The failed attempt must not leave a file of its own under the final name.
    EXPECT_TRUE(names().isEmpty());
}

} // namespace
