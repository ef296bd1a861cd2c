#pragma once

#include <QObject>

struct Hosts;
class QTimer;
class TransportPanel;

// Reads the input level while no call records and shows it on the panel's level bar, so the
// operator hears the caller before pressing Record: the recorder keeps its input open between
// calls when the program asks it to (InputOpen), and InputPeak reads from it. The bar stands
// empty while the input is not open, or the recorder cannot be read or is gone.
//
// While a call records, its own watch reads the peak on the record time's tick, and this one
// reads nothing: a peak is taken by whoever reads it, and two readers would each see half.
class IdleInputLevel : public QObject
{
    Q_OBJECT
public:
    // tmrInputLevel, a child of this, runs from here on.
    IdleInputLevel(const Hosts &hosts, TransportPanel &panel, QObject *parent = nullptr);

    // As the record time's tick, so the bar moves alike between calls and during one.
    static constexpr int IntervalMs = 102;

private:
    // One read of the level, at each of tmrInputLevel's ticks.
    void tick();

    const Hosts &m_hosts;
    TransportPanel &m_panel;
    QTimer *const tmrInputLevel;
    // Ticks the clip mark still stays, as during a recording.
    int m_clipTicks = 0;
};
