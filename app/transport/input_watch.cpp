/*
 * Turns the recorder's readings, the free space and the folder probe's answer into a level and a
 * single warning on the panel. start() arms it, tick() updates a flag for each cause in m_active
 * and shows the most urgent one set, and stop() clears the panel and lets go of it. setActive()
 * tells when a cause has just begun, so its log line comes once for each spell and not at each
 * tick. Times are 32-bit millisecond counts compared by unsigned difference, which stays right
 * when the clock wraps.
 */
#include "app/transport/input_watch.h"

#include "app/accessibility/announcer.h"
#include "app/hosts/recorder.h"
#include "app/log_categories.h"
#include "app/transport/free_space.h"
#include "app/transport/transport_panel.h"
#include "platform/files/folder_probe.h"

namespace {

struct WarningLook
{
    const char *text;
    QColor ground;
    QColor textColour;
};

WarningLook lookOf(InputWatch::Warning w)
{
    using W = InputWatch::Warning;
    switch (w) {
    case W::DiskFull:
        return {"DISK FULL", InputWatch::RedGround, Qt::white};
    case W::NoInput:
        return {"NO INPUT", InputWatch::RedGround, Qt::white};
    case W::NoFolder:
        return {"NO FOLDER", InputWatch::AmberGround, Qt::black};
    case W::DiskLow:
        return {"DISK LOW", InputWatch::AmberGround, Qt::black};
    case W::Silent:
        return {"SILENT", InputWatch::AmberGround, Qt::black};
    case W::None:
        break;
    }
    // show() handles None separately, so these invalid colours never reach the panel.
    return {"", QColor(), QColor()};
}

} // namespace

InputWatch::InputWatch() = default;
InputWatch::~InputWatch() = default;

void InputWatch::start(TransportPanel &panel, const QString &recordedInto,
                       const QString &callsFolder, bool share, quint32 bytesPerSecond, quint32 now)
{
    m_panel = &panel;
    m_recordedInto = recordedInto;
    // A probe for the same folder and share is kept from one recording to the next. The comparison
    // has to come before both members take their new values.
    if (!m_folderProbe || m_callsFolder != callsFolder || m_share != share)
        m_folderProbe = std::make_unique<files::FolderProbe>(callsFolder, nullptr,
                                                             files::FolderProbe::Clock(), share);
    m_callsFolder = callsFolder;
    m_share = share;
    m_bytesPerSecond = bytesPerSecond;
    m_clipTicks = 0;
    m_lastTick = now;
    m_roomCheckedAt.reset();
    m_quietSince.reset();
    m_active = {};
    m_shown = Warning::None;
    panel.showInputLevel(0, false);
}

void InputWatch::tick(const RecorderHost &recorder, quint32 now)
{
    if (!m_panel)
        return;
    readPeak(recorder, now);
    readLost(recorder);
    readDiskFull(recorder);
    checkRoom(now);
    checkFolder();
    Warning most = Warning::None;
    // Runs from least to most urgent, so the last active cause wins: with SILENT and NO INPUT both
    // on, NO INPUT is shown.
    for (Warning w : {Warning::Silent, Warning::DiskLow, Warning::NoFolder, Warning::NoInput,
                      Warning::DiskFull})
        if (active(w))
            most = w;
    show(most);
}

bool InputWatch::setActive(Warning w, bool on)
{
    const bool began = on && !active(w);
    m_active[std::size_t(w)] = on;
    return began;
}

void InputWatch::readPeak(const RecorderHost &recorder, quint32 now)
{
    const std::optional<std::int16_t> read = recorder.inputPeak();
    // The clock moves on even when the read fails, while the clip count and any quiet spell stay
    // as they were.
    const quint32 previous = m_lastTick;
    m_lastTick = now;
    if (!read)
        return;
    const std::int16_t peak = *read;
    if (peak >= 32767)
        m_clipTicks = ClipHoldTicks;
    else if (m_clipTicks > 0)
        --m_clipTicks;
    m_panel->showInputLevel(peak, m_clipTicks > 0);

    if (peak >= SilenceLevel) {
        m_quietSince.reset();
        setActive(Warning::Silent, false);
        return;
    }
    if (!m_quietSince)
        m_quietSince = previous;
    // With start() at 0 and quiet ticks every 102 ms, m_quietSince is 0: the tick at 4998 does not
    // warn, the one at 5100 does.
    if (now - *m_quietSince >= SilenceMs && setActive(Warning::Silent, true))
        qCWarning(lcTransport).nospace()
            << "The input has stayed below -60 dBFS for " << SilenceMs / 1000
            << " seconds: the line may be dead; the call goes on recording";
}

void InputWatch::readLost(const RecorderHost &recorder)
{
    const std::optional<bool> lost = recorder.inputLost();
    if (!lost)
        return;
    if (setActive(Warning::NoInput, *lost))
        qCWarning(lcTransport) << "No input reaches the recorder: the sound server dropped input "
                                  "or has sent nothing for over a second; the call goes on "
                                  "recording";
}

// The recorder logs why its writes failed; here it is only shown.
void InputWatch::readDiskFull(const RecorderHost &recorder)
{
    if (const std::optional<bool> full = recorder.diskFull())
        setActive(Warning::DiskFull, *full);
}

void InputWatch::checkRoom(quint32 now)
{
    if (m_roomCheckedAt && now - *m_roomCheckedAt < RoomCheckMs)
        return;
    // Set before the reads, so one that fails is also tried again only after RoomCheckMs.
    m_roomCheckedAt = now;
    // The answer of this ask is read at a later tick: the folder may be a share that takes its
    // time, and the window does not wait for it.
    m_folderProbe->ask();
    // A rate of 0 would divide by zero below. The probe has been asked by now, so NO FOLDER still
    // works without a rate.
    if (m_bytesPerSecond == 0)
        return;
    const std::optional<quint64> free = freeBytes(m_recordedInto);
    if (!free)
        return;
    // Whole seconds, rounded down: at 16000 bytes a second, 9600000 free bytes give 600 and no
    // warning, one byte fewer gives 599 and DISK LOW.
    const quint64 secondsLeft = *free / m_bytesPerSecond;
    if (setActive(Warning::DiskLow, secondsLeft < DiskLowSeconds)) {
        qCWarning(lcTransport).nospace()
            << "The disk of " << m_recordedInto << " holds " << secondsLeft
            << " more seconds of the call, less than " << DiskLowSeconds / 60 << " minutes";
        if (m_diskLowBegan)
            m_diskLowBegan();
    }
}

void InputWatch::checkFolder()
{
    if (setActive(Warning::NoFolder, m_folderProbe->away()))
        qCWarning(lcTransport).nospace()
            << "The calls folder " << m_callsFolder << " does not answer ("
            << (m_folderProbe->reason().isEmpty() ? QStringLiteral("no answer")
                                                  : m_folderProbe->reason())
            << "); the call goes on recording and is kept at Stop";
}

void InputWatch::show(Warning w)
{
    if (w == m_shown)
        return;
    if (w == Warning::None) {
        m_panel->showRecordTimeCaption();
    } else {
        const WarningLook look = lookOf(w);
        m_panel->showRecordingWarning(QString::fromLatin1(look.text), look.ground, look.textColour);
    }
    // m_shown still holds the old warning here, so DISK LOW going away is announced as "DISK LOW
    // cleared". It must be overwritten only afterwards.
    announce(m_panel, w == Warning::None
                          ? QString::fromLatin1(lookOf(m_shown).text) + QStringLiteral(" cleared")
                          : QString::fromLatin1(lookOf(w).text));
    m_shown = w;
}

void InputWatch::stop()
{
    if (!m_panel)
        return;
    m_panel->hideInputLevel();
    m_panel->clearRecordingWarning();
    m_shown = Warning::None;
    m_active = {};
    // Without a panel, tick() and a second stop() return at once. The probe stays for the next
    // start().
    m_panel = nullptr;
}
