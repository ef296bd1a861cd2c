// The Options dialog's Input list against the server test.sh runs: "Default" and then the
// server's sources by their description, the choice stored by the source's name, and shown again
// at the next opening.
#include "app/settings/options_dialog.h"
#include "app/settings/setting_keys.h"
#include "platform/settings_store/settings_store.h"
#include "tests/support/sound_server.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace setting_keys;
using namespace std::chrono_literals;

// The two sources of the test server, and "Default" before them.
constexpr int ListedEntries = 3;

class SetupInputAudio : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings_store::setFolder(dir.filePath(QStringLiteral("config")));
    }
    void TearDown() override { settings_store::setFolder(QString()); }

    // Opens the dialog over the stored settings, Done storing them as the program does, and
    // waits until the server's sources are in its list.
    void open()
    {
        dialog = std::make_unique<::OptionsDialog>(
            storedRecordingSettings(), [](const RecordingSettings &chosen) {
                EXPECT_TRUE(storeRecordingSettings(chosen).saved());
            });
        ASSERT_TRUE(
            processEventsUntil([&] { return dialog->Input->count() >= ListedEntries; }, 10s))
            << "the sources never came";
    }

    QStringList texts() const
    {
        QStringList found;
        for (int i = 0; i < dialog->Input->count(); ++i)
            found << dialog->Input->itemText(i);
        return found;
    }

    QTemporaryDir dir;
    std::unique_ptr<::OptionsDialog> dialog;
};

TEST_F(SetupInputAudio, ListsDefaultThenTheSourcesByDescription)
{
    REQUIRE_SOUND_SERVER();
    ASSERT_NO_FATAL_FAILURE(open());
    QStringList expected{QStringLiteral("Default")};
    for (const ListedSource &source : pactlSources())
        expected << source.description;
    EXPECT_EQ(texts(), expected);
    for (int i = 1; i < dialog->Input->count(); ++i)
        EXPECT_EQ(dialog->Input->itemData(i).toString(), pactlSources()[std::size_t(i - 1)].name);
    EXPECT_EQ(dialog->Input->currentIndex(), 0) << "nothing stored is the default source";
}

TEST_F(SetupInputAudio, TheChoiceIsStoredByNameAndShownAtTheNextOpening)
{
    REQUIRE_SOUND_SERVER();
    ASSERT_NO_FATAL_FAILURE(open());
    const int remapped = dialog->Input->findData(QStringLiteral("ondavox_in"));
    ASSERT_GT(remapped, 0);
    const QString description = dialog->Input->itemText(remapped);
    dialog->Input->setCurrentIndex(remapped);
    dialog->Done[0]->click();
    EXPECT_EQ(settings_store::ReadSetting(Application, RecordProperties, InputDevice, QString()),
              QStringLiteral("ondavox_in"));

    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(dialog->Input->currentText(), description);
    EXPECT_EQ(texts().size(), ListedEntries) << "the stored choice is listed once";
    dialog->Done[1]->click();
}

TEST_F(SetupInputAudio, AStoredSourceThatIsGoneIsListedByItsNameAfterTheOthers)
{
    REQUIRE_SOUND_SERVER();
    ASSERT_TRUE(settings_store::WriteSetting(Application, RecordProperties, InputDevice,
                                             QStringLiteral("ondavox_unplugged")));
    dialog = std::make_unique<::OptionsDialog>(storedRecordingSettings(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return dialog->Input->count() > 2; }, 10s));
    const QStringList shown = texts();
    ASSERT_EQ(shown.size(), ListedEntries + 1) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.back(), QStringLiteral("ondavox_unplugged"));
    EXPECT_EQ(dialog->Input->currentText(), QStringLiteral("ondavox_unplugged"));
}

} // namespace
