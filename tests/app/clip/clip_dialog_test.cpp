// The save dialog: what it says, the choice it opens with, and the choice Save keeps.
#include "app/clip/clip_dialog.h"
#include "app/clip/clip_settings.h"
#include "platform/settings_store/settings_store.h"

#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Opens the save dialog without showing it, presses its buttons in code and compares its state
// with the setting in a temporary settings folder. A choice travels from the store into a new
// dialog, and back into the store only through accept().
class ClipDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { settings_store::setFolder(config.path()); }
    void TearDown() override { settings_store::setFolder(QString()); }
    QString stored() const
    {
        // The dialog writes 0 or 1, so the fallback none can only mean that nothing has been
        // stored.
        return settings_store::ReadSetting(setting_keys::Application, setting_keys::Clip,
                                           setting_keys::Level, QStringLiteral("none"));
    }
    QTemporaryDir config;
};

TEST_F(ClipDialogTest, SaysWhatIsSavedAndThatPeaksMayKeepItQuieter)
{
    ClipDialog dialog(QStringLiteral("2.0"), QStringLiteral("Caller clip"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save Selection as Clip"));
    // The label is looked up by its object name, so renaming it in the dialog makes this check
    // fail.
    const QLabel *what = dialog.findChild<QLabel *>(QStringLiteral("lblWhat"));
    ASSERT_TRUE(what);
    EXPECT_EQ(what->text(),
              QStringLiteral("Saves 2.0 s of the open call as a new call, \"Caller clip\"."));
    EXPECT_TRUE(dialog.optLevel->text().contains(QStringLiteral("-23 LUFS")));
    EXPECT_TRUE(dialog.optLevel->text().contains(QStringLiteral("-1 dBTP")));
    EXPECT_TRUE(dialog.optLevel->toolTip().contains(QStringLiteral("quieter than -23 LUFS")));
    const QLabel *note = dialog.findChild<QLabel *>(QStringLiteral("lblLevelNote"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), dialog.optLevel->toolTip());
}

TEST_F(ClipDialogTest, LevelsUntilTheOperatorChoosesOtherwise)
{
    ClipDialog dialog(QStringLiteral("2.0"), QStringLiteral("Caller clip"));
    EXPECT_TRUE(dialog.levelled());
    EXPECT_TRUE(dialog.optLevel->isChecked());
    EXPECT_EQ(stored(), QStringLiteral("none")) << "opening the dialog stores nothing";
}

TEST_F(ClipDialogTest, SaveKeepsTheChoiceForNextTime)
{
    {
        ClipDialog dialog(QStringLiteral("2.0"), QStringLiteral("Caller clip"));
        dialog.optAsRecorded->click();
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(stored(), QStringLiteral("0"));
    // A new dialog shares nothing with the first but the store, so its choice must have been read
    // from there.
    ClipDialog again(QStringLiteral("2.0"), QStringLiteral("Caller clip"));
    EXPECT_FALSE(again.levelled());
    // Going back the other way shows that levelling is written out as 1 and not merely left to the
    // default.
    again.optLevel->click();
    again.accept();
    EXPECT_EQ(stored(), QStringLiteral("1"));
}

TEST_F(ClipDialogTest, CancelKeepsTheChoiceThatWasStored)
{
    // The stored choice is the opposite of the default, so a dialog that ignored the store would
    // be noticed.
    ASSERT_TRUE(settings_store::WriteSetting(setting_keys::Application, setting_keys::Clip,
                                             setting_keys::Level, QStringLiteral("0")));
    ClipDialog dialog(QStringLiteral("2.0"), QStringLiteral("Caller clip"));
    EXPECT_FALSE(dialog.levelled());
    // The choice is changed before cancelling; otherwise a reject() that stored it would write the
    // same 0 and go unnoticed.
    dialog.optLevel->click();
    dialog.reject();
    EXPECT_EQ(stored(), QStringLiteral("0"));
}

} // namespace
