#include "app/transport/input_watch.h"

#include "app/accessibility/announcer.h"
#include "app/hosts/recorder.h"
#include "app/transport/free_space.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_step.h"
#include "platform/ole/dispatch_client.h"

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
    case W::DiskLow:
        return {"DISK LOW", InputWatch::AmberGround, Qt::black};
    case W::Silent:
        return {"SILENT", InputWatch::AmberGround, Qt::black};
    case W::None:
        break;
    }
    return {"Record Time", QColor(), QColor()};
}

} // namespace

void InputWatch::start(TransportPanel &panel, const QString &callsFolder, quint32 bytesPerSecond,
                       quint32 now)
{
    m_panel = &panel;
    m_callsFolder = callsFolder;
    m_bytesPerSecond = bytesPerSecond;
    m_clipTicks = 0;
    m_lastTick = now;
    m_quietSince.reset();
    m_active = {};
    m_shown = Warning::None;
    panel.sldrPlayback->setInputMeter(0, false);
}

void InputWatch::tick(DispatchClient &recorder, quint32 now)
{
    if (!m_panel)
        return;
    readPeak(recorder, now);
    readLost(recorder);
    readDiskFull(recorder);
    checkRoom();
    Warning most = Warning::None;
    for (Warning w : {Warning::Silent, Warning::DiskLow, Warning::NoInput, Warning::DiskFull})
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

void InputWatch::readPeak(DispatchClient &recorder, quint32 now)
{
    std::int16_t peak = 0;
    const bool read = transportStep("InputPeak", [&] {
        if (failed(recorder.get(Tapevine1::InputPeak).toI2(&peak)))
            throw AutomationError(DISP_E_TYPEMISMATCH, QStringLiteral("InputPeak is no number"));
    });
    const quint32 previous = m_lastTick;
    m_lastTick = now;
    if (!read)
        return;
    if (peak >= 32767)
        m_clipTicks = ClipHoldTicks;
    else if (m_clipTicks > 0)
        --m_clipTicks;
    m_panel->sldrPlayback->setInputMeter(peak, m_clipTicks > 0);

    if (peak >= SilenceLevel) {
        m_quietSince.reset();
        setActive(Warning::Silent, false);
        return;
    }
    if (!m_quietSince)
        m_quietSince = previous;
    if (now - *m_quietSince >= SilenceMs && setActive(Warning::Silent, true))
        qCWarning(lcTransport).nospace()
            << "The input has stayed below -60 dBFS for " << SilenceMs / 1000
            << " seconds: the line may be dead; the call goes on recording";
}

void InputWatch::readLost(DispatchClient &recorder)
{
    bool lost = false;
    if (!transportStep("InputLost", [&] {
            if (failed(recorder.get(Tapevine1::InputLost).toBool(&lost)))
                lost = false;
        }))
        return;
    if (setActive(Warning::NoInput, lost))
        qCWarning(lcTransport) << "No input reaches the recorder: the sound server dropped input "
                                  "or has sent nothing for over a second; the call goes on "
                                  "recording";
}

// The recorder logs why its writes failed; here it is only shown.
void InputWatch::readDiskFull(DispatchClient &recorder)
{
    bool full = false;
    if (transportStep("DiskFull", [&] {
            if (failed(recorder.get(Tapevine1::DiskFull).toBool(&full)))
                full = false;
        }))
        setActive(Warning::DiskFull, full);
}

void InputWatch::checkRoom()
{
    if (m_bytesPerSecond == 0)
        return;
    const std::optional<quint64> free = freeBytes(m_callsFolder);
    if (!free)
        return;
    const quint64 secondsLeft = *free / m_bytesPerSecond;
    if (setActive(Warning::DiskLow, secondsLeft < DiskLowSeconds))
        qCWarning(lcTransport).nospace()
            << "The disk of the calls folder " << m_callsFolder << " holds " << secondsLeft
            << " more seconds of the call, less than " << DiskLowSeconds / 60 << " minutes";
}

void InputWatch::show(Warning w)
{
    if (w == m_shown)
        return;
    AutoSizeLabel *caption = m_panel->lblCurrentCaption;
    if (m_shown == Warning::None) {
        m_captionPalette = caption->palette();
        m_captionOwnPalette = caption->testAttribute(Qt::WA_SetPalette);
        m_captionFilled = caption->autoFillBackground();
    }
    const WarningLook look = lookOf(w);
    if (w == Warning::None) {
        caption->setAutoFillBackground(m_captionFilled);
        caption->setPalette(m_captionOwnPalette ? m_captionPalette : QPalette());
    } else {
        QPalette palette = m_captionPalette;
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Window, look.ground);
            palette.setColor(group, QPalette::WindowText, look.textColour);
        }
        caption->setPalette(palette);
        caption->setAutoFillBackground(true);
    }
    caption->setText(QString::fromLatin1(look.text));
    announce(caption, w == Warning::None
                          ? QString::fromLatin1(lookOf(m_shown).text) + QStringLiteral(" cleared")
                          : caption->text());
    m_shown = w;
}

void InputWatch::stop()
{
    if (!m_panel)
        return;
    m_panel->sldrPlayback->setInputMeter(-1, false);
    if (m_shown != Warning::None) {
        AutoSizeLabel *caption = m_panel->lblCurrentCaption;
        caption->setAutoFillBackground(m_captionFilled);
        caption->setPalette(m_captionOwnPalette ? m_captionPalette : QPalette());
        m_shown = Warning::None;
    }
    m_active = {};
    m_panel = nullptr;
}
