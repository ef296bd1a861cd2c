#pragma once

#include <QObject>

class CTapevineCtrl;

// The control's window: the device posts each filled buffer here, and the control handles it
// on this object's thread, one at a time, between the container's calls.
class ControlWindow : public QObject
{
    Q_OBJECT
public:
    explicit ControlWindow(CTapevineCtrl &control) : m_control(control) {}

protected:
    bool event(QEvent *event) override;

private:
    CTapevineCtrl &m_control;
};
