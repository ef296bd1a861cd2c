// The calls folder setting and the Options dialog's Folders page that writes it.
#include "app/settings/calls_folder_setting.h"
#include "app/settings/folders_tab.h"
#include "app/settings/setting_keys.h"
#include "platform/settings_store/settings_store.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace setting_keys;

class CallsFolderSetting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings_store::setFolder(dir.filePath(QStringLiteral("config")));
    }
    void TearDown() override { settings_store::setFolder(QString()); }

    static QString stored()
    {
        return settings_store::ReadSetting(Application, Folders, Calls, QStringLiteral("<none>"));
    }

    QTemporaryDir dir;
    const QString program = QStringLiteral("/opt/ondavox");
};

TEST_F(CallsFolderSetting, NamesTheFolderOrLeavesTheOneBesideTheProgram)
{
    struct Case
    {
        const char *entry;
        const char *folder;
        bool stored;
    };
    for (const Case &c : {
             Case{nullptr, "/opt/ondavox/Calls", false},
             Case{"", "/opt/ondavox/Calls", false},
             Case{"   ", "/opt/ondavox/Calls", false},
             Case{"/mnt/studios/Calls", "/mnt/studios/Calls", true},
             Case{" /mnt/studios//Calls/ ", "/mnt/studios/Calls", true},
             Case{"/mnt/studios/x/../Calls", "/mnt/studios/Calls", true},
             Case{"Archive", "/opt/ondavox/Archive", true},
         }) {
        SCOPED_TRACE(c.entry ? c.entry : "no entry");
        if (c.entry)
            ASSERT_TRUE(settings_store::WriteSetting(Application, Folders, Calls,
                                                     QString::fromUtf8(c.entry)));
        const CallsFolderChoice choice = chosenCallsFolder(program);
        EXPECT_EQ(choice.path, QString::fromUtf8(c.folder));
        EXPECT_EQ(choice.stored, c.stored);
    }
}

TEST_F(CallsFolderSetting, TheFoldersPageShowsTheFolderReadOnly)
{
    FoldersTab defaults(program);
    EXPECT_EQ(defaults.CallsFolder->text(), QStringLiteral("/opt/ondavox/Calls"));
    EXPECT_TRUE(defaults.CallsFolder->isReadOnly());
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(defaults.CallsFolder);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Calls Folder"));
    EXPECT_EQ(defaults.btnBrowse->text(), QStringLiteral("Browse..."));

    ASSERT_TRUE(storeCallsFolder(QStringLiteral("/mnt/studios/Calls")));
    FoldersTab stored(program);
    EXPECT_EQ(stored.CallsFolder->text(), QStringLiteral("/mnt/studios/Calls"));
}

TEST_F(CallsFolderSetting, BrowseStoresThePickedFolderAtOnceAndNothingWhenNoneIsPicked)
{
    QString picked;
    QString offered;
    FoldersTab tab(program, [&](QWidget *, const QString &current) {
        offered = current;
        return picked;
    });
    tab.btnBrowse->click();
    EXPECT_EQ(offered, QStringLiteral("/opt/ondavox/Calls")) << "starts at the folder in use";
    EXPECT_EQ(stored(), QStringLiteral("<none>")) << "none picked, nothing stored";
    EXPECT_EQ(tab.CallsFolder->text(), QStringLiteral("/opt/ondavox/Calls"));

    picked = QStringLiteral("/mnt/studios/Calls");
    tab.btnBrowse->click();
    EXPECT_EQ(stored(), picked);
    EXPECT_EQ(tab.CallsFolder->text(), picked);
    EXPECT_EQ(chosenCallsFolder(program).path, picked);
}

} // namespace
