#include "app/transport/input_watch.h"

#include "app/hosts/recorder.h"
#include "app/transport/transport_panel.h"
#include "app/transport/transport_step.h"
#include "platform/ole/dispatch_client.h"

void InputWatch::start(TransportPanel &panel)
{
    m_panel = &panel;
    m_clipTicks = 0;
    m_lost = false;
    panel.sldrPlayback->setInputMeter(0, false);
}

void InputWatch::tick(DispatchClient &recorder)
{
    if (!m_panel)
        return;
    std::int16_t peak = 0;
    transportStep("InputPeak", [&] {
        if (failed(recorder.get(Tapevine1::InputPeak).toI2(&peak)))
            peak = 0;
    });
    if (peak >= 32767)
        m_clipTicks = ClipHoldTicks;
    else if (m_clipTicks > 0)
        --m_clipTicks;
    m_panel->sldrPlayback->setInputMeter(peak, m_clipTicks > 0);

    // A failed read leaves the caption as it is.
    bool lost = m_lost;
    transportStep("InputLost", [&] {
        if (failed(recorder.get(Tapevine1::InputLost).toBool(&lost)))
            lost = m_lost;
    });
    if (lost && !m_lost)
        showLost();
    else if (!lost && m_lost)
        clearLost();
}

void InputWatch::showLost()
{
    m_lost = true;
    AutoSizeLabel *caption = m_panel->lblCurrentCaption;
    m_captionText = caption->text();
    m_captionPalette = caption->palette();
    m_captionOwnPalette = caption->testAttribute(Qt::WA_SetPalette);
    m_captionFilled = caption->autoFillBackground();
    QPalette red = caption->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        red.setColor(group, QPalette::Window, QColor(192, 0, 0));
        red.setColor(group, QPalette::WindowText, Qt::white);
    }
    caption->setPalette(red);
    caption->setAutoFillBackground(true);
    caption->setText(QStringLiteral("NO INPUT"));
    qCWarning(lcTransport) << "No input reaches the recorder: the sound server dropped input or "
                              "has sent nothing for over a second; the call goes on recording";
}

// Input flows again while the call records: lblCurrentCaption's own text and ground.
void InputWatch::clearLost()
{
    restoreCaptionGround();
    m_panel->lblCurrentCaption->setText(m_captionText);
    qCInfo(lcTransport) << "Input reaches the recorder again";
}

void InputWatch::restoreCaptionGround()
{
    m_lost = false;
    AutoSizeLabel *caption = m_panel->lblCurrentCaption;
    caption->setAutoFillBackground(m_captionFilled);
    caption->setPalette(m_captionOwnPalette ? m_captionPalette : QPalette());
}

void InputWatch::stop()
{
    if (!m_panel)
        return;
    m_panel->sldrPlayback->setInputMeter(-1, false);
    if (m_lost)
        restoreCaptionGround();
    m_panel = nullptr;
}
