#pragma once

#include "app/clip/call_facts_loader.h"

#include <QObject>
#include <QString>

class QLabel;
class SelectionSlider;

// Shows the facts of the open call: its shape along the playback slider, its integrated
// loudness in the tooltip of the total length. Both go the moment another call is opened, and
// come as the loader learns them, so no call ever shows another's.
class CallFactsView : public QObject
{
    Q_OBJECT
public:
    CallFactsView(SelectionSlider *slider, QLabel *lblTotal, QObject *parent = nullptr);

    // A call was opened in the player: the path of its file.
    void callOpened(const QString &path);

    CallFactsLoader &loader() { return m_loader; }

private:
    SelectionSlider *m_slider;
    QLabel *m_lblTotal;
    QString m_path;
    CallFactsLoader m_loader;
};

// The tooltip of the total length for a loudness in LUFS.
QString loudnessToolTip(double lufs);
