/*
 * Passes the device's filled-buffer events to the capture engine and leaves every other event to
 * QObject.
 */
#include "control/control_window.h"

#include "control/capture_engine.h"

bool ControlWindow::event(QEvent *event)
{
    if (event->type() == wavein::DataEvent::eventType()) {
        auto *data = static_cast<wavein::DataEvent *>(event);
        m_engine.OnWaveInData(data->device(), data->buffer());
        return true;
    }
    return QObject::event(event);
}
