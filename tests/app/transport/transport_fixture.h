#pragma once

// The program's main window over a temporary program folder with the recorder module, recording
// from the simulated capture driver and playing on the simulated output, with clocks that move
// only when a test moves them.

#include "app/calllog/call_log.h"
#include "app/calllog/call_log_message.h"
#include "app/calllog/calls_folder.h"
#include "app/hosts/call_grid.h"
#include "app/hosts/media_player_host.h"
#include "app/mainwindow/main_window.h"
#include "app/transport/transport.h"
#include "app/transport/transport_panel.h"
#include "platform/player/simulated_player_backend.h"
#include "platform/settings_store/settings_store.h"
#include "platform/wavein/simulated_wave_in.h"
#include "tests/app/mainwindow/program_folder.h"
#include "tests/app/transport/panel_view.h"
#include "tests/app/transport/shown_picture.h"
#include "tests/platform/player/wave_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sndfile.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// What the operator can tell of the transport at a moment: the enabled transport buttons, the
// player's mode and position, the thumb, the selection read-out, and whether a recording runs.
struct Observed
{
    QString enabled;
    std::optional<PlayerMode> mode;
    int position = 0;
    int thumb = 0;
    QString selection;
    bool recording = false;

    friend bool operator==(const Observed &, const Observed &) = default;
};

inline void PrintTo(const Observed &o, std::ostream *out)
{
    *out << "{\"" << o.enabled.toStdString() << "\", mode " << (o.mode ? int(*o.mode) : 0)
         << ", at " << o.position << ", thumb " << o.thumb << ", selection \""
         << o.selection.toStdString() << "\", " << (o.recording ? "recording" : "not recording")
         << "}";
}

// The enabled buttons of the transport's looks, a call being open.
inline const QString PlayLook = QStringLiteral("Rewind Forward Play Pause Stop");
inline const QString PauseLook = QStringLiteral("Rewind Forward Play Stop");
inline const QString StopLook = QStringLiteral("Play Record");

class TransportTest : public ::testing::Test
{
protected:
    // The start time of every recording in these tests, and its stamp.
    static inline const QDateTime StartTime{QDate(1996, 12, 31), QTime(23, 59, 59)};
    static constexpr const char *StartName = "NEW » 961231235959 .wav";

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        wavein::setActiveDriver(&wave);
        player::setActiveBackend(&output);
        settings_store::setFolder(config.path());
        ASSERT_TRUE(QDir().mkpath(callsFolder()));
    }
    void TearDown() override
    {
        window.reset();
        settings_store::setFolder(QString());
        player::setActiveBackend(nullptr);
        wavein::setActiveDriver(nullptr);
        QLocale::setDefault(QLocale::c());
    }

    // Starts the program on the calls folder as it is now. The messages it shows are kept in
    // `shown` and answered with `answer`.
    MainWindow &start()
    {
        window = std::make_unique<MainWindow>(folder.path());
        window->transport()->setMilliseconds([this] { return clock; });
        window->transport()->setLocalTime([] { return StartTime; });
        window->setAsker([this](const CallLogMessage &message) {
            shown.push_back(message);
            if (whileAsked)
                whileAsked();
            return answer;
        });
        return *window;
    }
    MainWindow &w() { return *window; }
    TransportPanel &panel() { return *window->pnlControl(); }
    Transport &transport() { return *window->transport(); }

    QString callsFolder() const { return CallsFolder(folder.path()); }
    QString pathOf(const QString &name) const { return callsFolder() + u'/' + name; }
    // A call file of ms milliseconds of silence: 8000 Hz, 16 bits, one channel.
    void addCall(const QString &name, int ms)
    {
        testwave::RawWave wave;
        wave.declaredData = wave.dataBytes = quint32(ms) * 16;
        ASSERT_TRUE(testwave::writeBytes(pathOf(name), testwave::rawWave(wave)))
            << name.toStdString();
    }
    // The call most tests play: a minute long.
    void addLongCall() { addCall(QStringLiteral("Caller» 960717143005 µ60000.wav"), 60000); }
    QStringList callFiles() const
    {
        QStringList names = QDir(callsFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    // Clicks as the mouse does: nothing happens on a disabled button.
    void click(TransportCommand command) { panelView(panel()).btnCommand[command]->click(); }
    void select(SelectButton button) { panelView(panel()).btnSelect[button]->click(); }
    // The operator picks a row of the grid.
    void pick(int row)
    {
        w().G1()->setCurrentRow(row);
        emit w().G1()->RowChosen();
    }
    // Time passes for the player, and its reports are handled.
    void pass(int ms) { output.advance(ms); }
    // The capture device delivers frames, and the recorder writes them.
    void capture(std::size_t frames)
    {
        wave.step(frames);
        QCoreApplication::sendPostedEvents();
    }
    bool recording() { return w().tapevine() && w().tapevine()->recording().value_or(false); }
    // The record time's timer fires, 102 ms after it last did.
    void tick()
    {
        clock += 102;
        QMetaObject::invokeMethod(&w().tmrElapsed(), "timeout", Qt::DirectConnection);
    }
    // A tick's worth of input at 8000 Hz arriving, then the tick: the input arrives once that
    // tick's time has passed, as it does from a server.
    void tickWithInput()
    {
        wave.advanceClock(102);
        capture(816);
        tick();
    }
    // Ticks while the device delivers nothing, until the caption reads `text` or `most` ticks
    // have passed; the ticks it took.
    int ticksWithoutInputUntil(const QString &text, int most)
    {
        int ticks = 0;
        while (caption() != text && ticks < most) {
            wave.advanceClock(102);
            tick();
            ++ticks;
        }
        return ticks;
    }
    // The caption over the time read-out, where the warnings of a recording show, and its ground.
    QString caption() { return panelView(panel()).lblCurrentCaption->text(); }
    QColor ground()
    {
        return panelView(panel()).lblCurrentCaption->palette().color(QPalette::Window);
    }
    // The frames of a call file as libsndfile reads it; -1 when it cannot.
    static sf_count_t framesOf(const QString &path)
    {
        SF_INFO info{};
        SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
        if (!file)
            return -1;
        sf_close(file);
        return info.frames;
    }

    // The enabled transport buttons by caption, in their order.
    QString enabledButtons()
    {
        QStringList names;
        for (CommandButton *button : panelView(panel()).btnCommand)
            if (button->isEnabled())
                names << button->text();
        return names.join(u' ');
    }
    Observed observe()
    {
        return Observed{enabledButtons(),
                        w().MCI1()->mode(),
                        w().MCI1()->mediaPosition(),
                        panelView(panel()).sldrPlayback->value(),
                        panelView(panel()).lblSelection->text(),
                        recording()};
    }

    // Opens the first call of the list and selects 5.0 s to 47.5 s of it, with the thumb
    // at 12.0 s; the player stands at the start.
    void openWithSelection()
    {
        pick(0);
        panelView(panel()).sldrPlayback->setValue(5000);
        select(SelectButton::SetStart);
        panelView(panel()).sldrPlayback->setValue(47500);
        select(SelectButton::SetEnd);
        panelView(panel()).sldrPlayback->setValue(12000);
    }
    // Plays the open call from where the player stands for ms milliseconds, the thumb
    // following every 200 ms.
    void playFor(int ms)
    {
        w().MCI1()->setStatusInterval(200);
        click(TransportCommand::Play);
        pass(ms);
    }

    wavein::SimulatedDriver wave;
    player::SimulatedBackend output;
    ProgramFolder folder;
    QTemporaryDir config;
    // The millisecond clock the transport reads.
    quint32 clock = 1000;
    // What the program told or asked the operator, each answered with `answer`.
    std::vector<CallLogMessage> shown;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // What happens while a message is shown, before it is answered.
    std::function<void()> whileAsked;
    std::unique_ptr<MainWindow> window;
};
