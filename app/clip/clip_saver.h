#pragma once

#include "app/calllog/call_log_message.h"
#include "app/hosts/hosts.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class CallLog;
class QWidget;

// Where saving a clip works besides the hosts, all owned by the main window.
struct ClipContext
{
    // The calls folder the program works on; the clip joins the calls in it.
    QString callsFolder;
    // The call list the clip joins, and whose current call it is taken from.
    CallLog *callLog = nullptr;
    // Tells the operator why nothing was saved. Unset: message boxes over window.
    CallLogAsker ask;
    // Asks how the clip is saved, given its length as shown and its description: true
    // levelled, false as recorded, none when the operator cancels. Unset: the save dialog
    // over window.
    std::function<std::optional<bool>(const QString &seconds, const QString &description)>
        chooseLevelling;
    // The local date and time a clip is stamped with. Unset: the system's.
    std::function<QDateTime()> now;
    QWidget *window = nullptr;
};

// Save Selection as Clip: the selection of the open call becomes a call of its own in the
// calls folder, levelled for broadcast or as recorded, and is listed and opened. Refused, with
// a message, while a call records and when there is no selection of an open call; the call
// itself is never changed.
class ClipSaver : public QObject
{
    Q_OBJECT
public:
    ClipSaver(const Hosts &hosts, ClipContext context, QObject *parent = nullptr);

    // What a test answers in place of the dialog, and the time it says it is.
    void setChooser(decltype(ClipContext::chooseLevelling) choose)
    {
        m_context.chooseLevelling = std::move(choose);
    }
    void setClock(std::function<QDateTime()> now) { m_context.now = std::move(now); }

    // File > Save Selection as Clip...: the open call's selection.
    void SaveSelectionAsClip();
    // The row menu's entry: the selection of the current row's call, which is opened first
    // when the player has another.
    void SaveCurrentRowAsClip();

private:
    // Recording as the recorder reports it; true when it cannot be read. Without a recorder
    // nothing records.
    bool recording() const;
    // Whether the player has a call open; not when its Mode cannot be read.
    bool playerHasACall() const;
    QString callFilePath(const QString &name) const { return m_context.callsFolder + u'/' + name; }
    void refuse(const QString &text);

    const Hosts &m_hosts;
    ClipContext m_context;
};
