// The calls folder setting and the Options dialog's Folders page that writes it.
#include "app/settings/calls_folder_setting.h"
#include "app/settings/folders_tab.h"
#include "app/settings/setting_keys.h"
#include "app/settings/trash_settings.h"
#include "platform/settings_store/settings_store.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace setting_keys;

// Each test gets a store of its own: SetUp points settings_store at a folder inside a fresh
// temporary directory, so nothing is stored at the start. The tests then write through a
// FoldersTab or straight to the store, and read back through the store, chosenCallsFolder or
// ReadTrashSettings.
class CallsFolderSetting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp here, so the store is never pointed at a path made from
        // an invalid directory.
        ASSERT_TRUE(dir.isValid());
        settings_store::setFolder(dir.filePath(QStringLiteral("config")));
    }
    // Takes the store off the test's folder before dir, a member, is destroyed and deletes it.
    void TearDown() override { settings_store::setFolder(QString()); }

    static QString stored()
    {
        return settings_store::ReadSetting(Application, Folders, Calls, QStringLiteral("<none>"));
    }

    QTemporaryDir dir;
    // The program's folder: the default "Calls" and any relative entry are expected beneath it.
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
    // The case without an entry must stay first. Each later case overwrites the entry of the one
    // before and none removes it, so only the first pass finds the store empty.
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
    // A screen reader gets the field's name through this interface, so the name is checked there
    // and not on a label.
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
    // The picker stands in for the folder dialog. It captures picked by reference, so changing
    // that variable between clicks changes the next answer; an empty answer means that none was
    // picked.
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

TEST_F(CallsFolderSetting, TheTrashsDaysAreStoredAsTheyChange)
{
    {
        // This page is gone before the next is built, so the values checked below can only come
        // from the store.
        FoldersTab tab(program);
        EXPECT_EQ(tab.TrashDays->value(), 7);
        EXPECT_FALSE(tab.chkAgeOut->isChecked());
        EXPECT_FALSE(tab.AgeOutDays->isEnabled());
        EXPECT_EQ(ReadTrashSettings().ageOutDays, 0);

        tab.TrashDays->setValue(14);
        EXPECT_EQ(settings_store::ReadSetting(Application, Folders, TrashDays),
                  QStringLiteral("14"));
        tab.chkAgeOut->setChecked(true);
        EXPECT_TRUE(tab.AgeOutDays->isEnabled());
        tab.AgeOutDays->setValue(90);
        EXPECT_EQ(settings_store::ReadSetting(Application, Folders, AgeOutDays),
                  QStringLiteral("90"));
    }
    FoldersTab again(program);
    EXPECT_EQ(again.TrashDays->value(), 14);
    EXPECT_TRUE(again.chkAgeOut->isChecked());
    EXPECT_EQ(again.AgeOutDays->value(), 90);
    // Unchecked, calls no longer age out.
    again.chkAgeOut->setChecked(false);
    // The box decides: unchecked, the age reads as 0 although 90 was stored above, while the
    // trash's own 14 days stay.
    EXPECT_EQ(ReadTrashSettings().ageOutDays, 0);
    EXPECT_EQ(ReadTrashSettings().keepDays, 14);
}

TEST_F(CallsFolderSetting, StoredTrashDaysOutOfRangeAreTheirDefaults)
{
    // Zero and a negative, a text that is no number, one figure too large and an empty entry. The
    // trash falls back to its default days, and ageing out falls back to 0, which is off.
    for (const char *stored : {"0", "-3", "x", "3651", ""}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(settings_store::WriteSetting(Application, Folders, TrashDays,
                                                 QString::fromUtf8(stored)));
        ASSERT_TRUE(settings_store::WriteSetting(Application, Folders, AgeOutDays,
                                                 QString::fromUtf8(stored)));
        EXPECT_EQ(ReadTrashSettings().keepDays, TrashSettings::DefaultKeepDays);
        EXPECT_EQ(ReadTrashSettings().ageOutDays, 0);
    }
}

TEST_F(CallsFolderSetting, TheClipHandOverIsAListAndAFolderStoredForTheClipSaver)
{
    {
        FoldersTab tab(program);
        EXPECT_EQ(tab.HandOver->currentText(), QStringLiteral("Off"));
        EXPECT_TRUE(tab.HandOverFolder->text().isEmpty());
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(tab.HandOverFolder);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(QAccessible::Name), QStringLiteral("Hand-over folder"));

        tab.HandOverFolder->setText(QStringLiteral(" /srv/playout/in "));
        // QLineEdit's setText does not emit editingFinished, which otherwise comes with Return or
        // loss of focus, so the test emits it to have the folder stored.
        emit tab.HandOverFolder->editingFinished();
        tab.HandOver->setCurrentIndex(tab.HandOver->findText(QStringLiteral("MP3")));
        EXPECT_EQ(settings_store::ReadSetting(Application, Clip, HandOver), QStringLiteral("MP3"));
        EXPECT_EQ(settings_store::ReadSetting(Application, Clip, HandOverFolder),
                  QStringLiteral("/srv/playout/in"));
    }
    // Stored in any case by hand, it is shown as the saver reads it.
    ASSERT_TRUE(settings_store::WriteSetting(Application, Clip, HandOver, QStringLiteral("flac")));
    FoldersTab again(program);
    EXPECT_EQ(again.HandOver->currentText(), QStringLiteral("FLAC"));
    EXPECT_EQ(again.HandOverFolder->text(), QStringLiteral("/srv/playout/in"));
    // The first entry is "Off", which reads back from the store as empty text and not as the word.
    again.HandOver->setCurrentIndex(0);
    EXPECT_EQ(settings_store::ReadSetting(Application, Clip, HandOver), QString());
}

} // namespace
