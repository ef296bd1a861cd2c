#include "control/control_window.h"

#include "control/tapevine_ctrl.h"

bool ControlWindow::event(QEvent *event)
{
    if (event->type() == wavein::DataEvent::eventType()) {
        auto *data = static_cast<wavein::DataEvent *>(event);
        m_control.OnWaveInData(data->device(), data->buffer());
        return true;
    }
    return QObject::event(event);
}
