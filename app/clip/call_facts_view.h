#pragma once

#include "app/clip/call_facts_loader.h"

#include <QObject>
#include <QString>

#include <memory>

// What is shown of the open call's facts: its shape, to be drawn along the playback slider, and
// its integrated loudness, as the tooltip of the total length. Both go the moment another call
// is opened, and come as the loader learns them, so no call ever shows another's.
class CallFactsView : public QObject
{
    Q_OBJECT
public:
    explicit CallFactsView(QObject *parent = nullptr);

    // A call was opened in the player: the path of its file.
    void callOpened(const QString &path);
    // The player let go of its call: no shape and no loudness, and nothing more of that call.
    void callClosed();

    CallFactsLoader &loader() { return m_loader; }

signals:
    // The open call's shape; null for none yet.
    void shapeChanged(std::shared_ptr<const shape::CallShape> shape);
    // The tooltip of its loudness; empty for none yet.
    void loudnessChanged(const QString &toolTip);

private:
    QString m_path;
    CallFactsLoader m_loader;
};

// The tooltip of the total length for a loudness in LUFS.
QString loudnessToolTip(double lufs);
