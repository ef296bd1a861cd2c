#pragma once

// A call log over a temporary program folder, driving a grid, a player on the simulated output
// and a transport panel as the main window sets them up, with a recorder of the tests' own and
// an asker that answers the message boxes in the operator's place.

#include "app/calllog/call_log.h"
#include "app/calllog/calls_folder.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/media_player_host.h"
#include "app/hosts/recorder.h"
#include "app/transport/transport_panel.h"
#include "platform/ole/dispatch_client.h"
#include "platform/player/simulated_player_backend.h"
#include "tests/app/calllog/qt_printers.h"
#include "tests/app/settings/fake_recorder.h"
#include "tests/app/transport/panel_view.h"
#include "tests/platform/player/wave_files.h"

#include <QAbstractItemModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class CallLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        player::setActiveBackend(&sim);
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(QDir().mkpath(callsFolder()));
        recorder.properties[RecorderHost::Recording] = Variant::fromBool(false);
        hosts.recorder = &recorderHost;

        grid = std::make_unique<CallGrid>();
        grid->setWidth(9000);
        grid->setHeight(4000);
        grid->setColumnCount(3);
        grid->Column(0).setCaption(QStringLiteral("Description"));
        grid->Column(0).setWidth(9000 - 3360);
        grid->Column(1).setCaption(QStringLiteral("Date & Time"));
        grid->Column(1).setWidth(2100);
        grid->Column(1).setLocked(true);
        grid->Column(2).setCaption(QStringLiteral("Sec"));
        grid->Column(2).setWidth(700);
        grid->Column(2).setAlignment(1);
        grid->Column(2).setLocked(true);
        mci = std::make_unique<MediaPlayerHost>();
        panel = std::make_unique<TransportPanel>();
        panel->setPlayerModeReader([this] { return mci->mode(); });

        hosts.grid = grid.get();
        hosts.player = mci.get();
        CallLogContext context;
        context.callsFolder = CallsFolder(program.path());
        context.ask = [this](const CallLogMessage &message) {
            asked.push_back(message);
            return answer;
        };
        context.tell = [this](const CallLogMessage &message) { told.push_back(message); };
        context.listLimit = listLimit;
        context.clock = [this] { return now; };
        context.pickTrashed = [this](const QStringList &calls) {
            trashOffers.push_back(calls);
            return trashPick;
        };
        context.showMenu = [this](QMenu &menu, QPoint) -> QAction * {
            QStringList texts;
            for (const QAction *action : menu.actions()) {
                if (!action->isSeparator())
                    texts << action->text() + (action->isEnabled() ? "" : " (disabled)");
            }
            menus.push_back(texts);
            for (QAction *action : menu.actions()) {
                if (!menuChoice.isEmpty() && action->text().startsWith(menuChoice))
                    return action;
            }
            return nullptr;
        };
        log = std::make_unique<CallLog>(hosts, std::move(context));
        log->connectGrid();
        // As the main window joins them.
        QObject::connect(log.get(), &CallLog::callOpened, panel.get(),
                         &TransportPanel::showOpenedCall);
        QObject::connect(log.get(), &CallLog::playerClosed, panel.get(),
                         &TransportPanel::showPlayerClosed);
        QObject::connect(log.get(), &CallLog::playRequested, panel.get(),
                         [this] { panel->click(TransportCommand::Play); });
        QObject::connect(log.get(), &CallLog::clipRequested, log.get(), [this] { ++clipsSaved; });
    }

    void TearDown() override
    {
        log.reset();
        mci.reset();
        player::setActiveBackend(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    QString callsFolder() const { return CallsFolder(program.path()); }
    QString pathOf(const QString &name) const { return callsFolder() + u'/' + name; }

    // A call file that plays for ms milliseconds: 8000 Hz, 16 bits, one channel, with the
    // recorder's 44-byte header.
    void addCall(const QString &name, int ms = 1000)
    {
        testwave::RawWave wave;
        wave.declaredData = wave.dataBytes = quint32(ms) * 16;
        const QByteArray bytes = testwave::rawWave(wave);
        QFile file(pathOf(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Loaded, sorted by description, as the main window starts.
    void start() { log->library().reload(); }

    // The grid's rows, cells joined by "|".
    QStringList gridRows() const
    {
        grid->Refresh();
        const QAbstractItemModel *model = grid->view()->model();
        QStringList rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells << model->index(r, c).data().toString();
            rows << cells.join(u'|');
        }
        return rows;
    }
    QStringList descriptions() const
    {
        QStringList out;
        for (const CallEntry &entry : log->callList())
            out << entry.Description();
        return out;
    }
    QStringList folderNames() const
    {
        QStringList names = QDir(callsFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }
    QStringList captions() const
    {
        return {grid->Column(0).Caption(), grid->Column(1).Caption(), grid->Column(2).Caption()};
    }
    // The player's Mode as one that cannot be read.
    void makeModeUnreadable()
    {
        mci->setModeSource(
            []() -> int { throw AutomationError(controlError(1000), QStringLiteral("no mode")); });
    }
    // The path of the file open in the player; empty with nothing open.
    QString openCall() const
    {
        return mci->mode() > PlayerMode::NotOpen ? mci->fileName() : QString();
    }

    player::SimulatedBackend sim;
    QTemporaryDir program;
    FakeRecorder recorder;
    RecorderHost recorderHost{&recorder};
    // The hosts the call log drives; a test takes the recorder away by clearing its pointer.
    Hosts hosts;
    std::vector<CallLogMessage> asked;
    // The notes the call log showed, in order.
    std::vector<CallLogMessage> told;
    // How many calls the list shows at most; a test's fixture sets it before SetUp.
    int listLimit = MaxListedNames;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    // Each row menu shown, its actions' texts in order (a disabled one marked so), and the
    // action the operator picks in it: the first whose text begins so; none when empty.
    std::vector<QStringList> menus;
    QString menuChoice;
    // How many times the row menu asked for a clip to be saved.
    int clipsSaved = 0;
    // The time now, as the call log reads it.
    QDateTime now{QDate(2027, 1, 5), QTime(10, 0)};
    // Each list of trashed calls offered to restore from, and the place the operator picks.
    std::vector<QStringList> trashOffers;
    std::optional<int> trashPick;
    std::unique_ptr<CallGrid> grid;
    std::unique_ptr<MediaPlayerHost> mci;
    std::unique_ptr<TransportPanel> panel;
    std::unique_ptr<CallLog> log;
};
