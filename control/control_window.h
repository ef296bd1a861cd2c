#pragma once

#include <QObject>

class CaptureEngine;

// The control's window: the device posts each filled buffer here, and the engine handles it
// on this object's thread, one at a time, between the container's calls.
class ControlWindow : public QObject
{
    Q_OBJECT
public:
    explicit ControlWindow(CaptureEngine &engine) : m_engine(engine) {}

protected:
    bool event(QEvent *event) override;

private:
    CaptureEngine &m_engine;
};
