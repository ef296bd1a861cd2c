// File > Options: the Options dialog opened modally from the menu, Done storing and applying at
// once, Cancel changing nothing.
#include "app/settings/options_dialog.h"
#include "app/settings/trigger_assignments.h"
#include "platform/ole/dispatch_client.h"
#include "tests/app/transport/transport_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <functional>

namespace {

class OptionsMenu : public TransportTest
{
protected:
    void SetUp() override
    {
        TransportTest::SetUp();
        start();
    }

    // Opens the dialog from the menu and lets `work` act in it while it is open; true when the
    // dialog was there, modal, to be worked.
    bool openOptions(const std::function<void(::OptionsDialog &)> &work)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *setup = dynamic_cast<::OptionsDialog *>(QApplication::activeModalWidget());
            if (!setup)
                return;
            seen = true;
            work(*setup);
        });
        w().mnuSetup()->trigger();
        return seen;
    }
    std::int32_t number(DISPID member)
    {
        std::int32_t n = 0;
        w().tapevine()->dispatch().get(member).toI4(&n);
        return n;
    }
    QString stored(const QString &section, const QString &key)
    {
        return settings_store::ReadSetting(QStringLiteral("Ondavox"), section, key,
                                           QStringLiteral("absent"));
    }
};

TEST_F(OptionsMenu, DoneStoresAndAppliesAtOnce)
{
    ASSERT_TRUE(w().mnuSetup()->isEnabled());
    ASSERT_TRUE(openOptions([](::OptionsDialog &setup) {
        EXPECT_EQ(setup.windowTitle(), QStringLiteral("Ondavox Options"));
        EXPECT_EQ(setup.SSTab1->tabText(setup.SSTab1->currentIndex()), QStringLiteral("Triggers"));
        EXPECT_EQ(setup.Samples->currentText(), QStringLiteral("8000"));
        setup.Samples->setCurrentIndex(3);
        setup.Bits->setCurrentIndex(1);
        setup.Channels->setCurrentIndex(1);
        setup.btnTrigger[1]->click(); // Set defaults
        setup.Done[0]->click();
    }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Done closes the dialog";
    EXPECT_EQ(number(RecorderHost::SamplesPerSec), 44100);
    EXPECT_EQ(number(RecorderHost::BitsPerSample), 16);
    EXPECT_EQ(number(RecorderHost::Channels), 2);
    EXPECT_EQ(number(RecorderHost::BufferSize), 176400);
    EXPECT_EQ(panelView(panel()).lblRecord->text(), QStringLiteral("44/16/2"));
    EXPECT_EQ(stored(QStringLiteral("RecordProperties"), QStringLiteral("Samples")),
              QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("Triggers"), QStringLiteral("Trigger4")), QStringLiteral("4"));
    EXPECT_EQ(w().TriggerAssignments(), (TriggerTable{1, 2, 3, 4}));

    // The triggers act at once: trigger 1 now starts a recording in the new format.
    transport().JoystickButton(1);
    ASSERT_TRUE(recording());
    capture(441);
    click(TransportCommand::Stop);
    ASSERT_EQ(callFiles().size(), 1u);
    QFile file(pathOf(callFiles()[0]));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 44 + 441 * 4);

    // Opened again, the dialog shows what is stored now.
    EXPECT_TRUE(openOptions([](::OptionsDialog &setup) {
        EXPECT_EQ(setup.Samples->currentText(), QStringLiteral("44100"));
        EXPECT_EQ(setup.comboTrigger[3]->currentText(), QStringLiteral("Stop All"));
        setup.Done[1]->click();
    }));
}

TEST_F(OptionsMenu, CancelChangesNothing)
{
    ASSERT_TRUE(openOptions([](::OptionsDialog &setup) {
        setup.Samples->setCurrentIndex(3);
        setup.btnTrigger[1]->click();
        setup.Done[1]->click();
    }));
    EXPECT_EQ(number(RecorderHost::SamplesPerSec), 8000);
    EXPECT_EQ(panelView(panel()).lblRecord->text(), QStringLiteral("8/8/1"));
    EXPECT_EQ(stored(QStringLiteral("RecordProperties"), QStringLiteral("Samples")),
              QStringLiteral("absent"));
    EXPECT_EQ(w().TriggerAssignments(), (TriggerTable{0, 0, 0, 0}));
}

} // namespace
