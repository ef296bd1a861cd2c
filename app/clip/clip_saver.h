#pragma once

#include "app/calllog/call_log_message.h"
#include "app/clip/clip_file.h"
#include "app/clip/clip_settings.h"
#include "app/clip/hand_over.h"
#include "app/hosts/hosts.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CallLog;
class QProgressDialog;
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
    // Whether, and where, a clip is handed over to the playout system, asked as each save
    // starts. Unset: the settings store's (ReadHandOver()).
    std::function<HandOverSetting()> handOver;
    QWidget *window = nullptr;
};

// Save Selection as Clip: the selection of the open call becomes a call of its own in the
// calls folder, levelled for broadcast or as recorded, and is listed and opened. Refused, with
// a message, while a call records, while another clip is being saved and when there is no
// selection of an open call; the call itself is never changed.
//
// The clip is written on a thread of Qt's pool from what the operator chose, taken as it stood
// then, so the window goes on meanwhile: Record, the keys and the triggers work at once. A save
// that takes a while shows its progress, with Cancel, which leaves nothing behind; what became
// of the save is told on this object's thread when it is over. Handed over, the clip's copy
// for the playout system is written in the same save, after the clip: a copy that fails is
// told to the operator and leaves the clip saved, one cancelled takes the clip with it. While
// recording, the clip is listed but not opened, since the player is the recording's.
class ClipSaver : public QObject
{
    Q_OBJECT
public:
    // How long a save runs before its progress is shown.
    static constexpr int ProgressAfterMs = 300;

    ClipSaver(const Hosts &hosts, ClipContext context, QObject *parent = nullptr);
    // Stops the save under way without waiting for the calls folder: it takes its unfinished
    // file away at its next block.
    ~ClipSaver() override;

    // What a test answers in place of the dialog, and the time it says it is.
    void setChooser(decltype(ClipContext::chooseLevelling) choose)
    {
        m_context.chooseLevelling = std::move(choose);
    }
    void setClock(std::function<QDateTime()> now) { m_context.now = std::move(now); }
    void setHandOver(decltype(ClipContext::handOver) handOver)
    {
        m_context.handOver = std::move(handOver);
    }

    // File > Save Selection as Clip...: the open call's selection.
    void SaveSelectionAsClip();
    // The row menu's entry: the selection of the current row's call, which is opened first
    // when the player has another.
    void SaveCurrentRowAsClip();

    // From the operator's choice in the save dialog until the clip is listed, refused or
    // cancelled.
    bool saving() const { return bool(m_progress); }

private:
    // What a save gives: the clip, and its copy when it is handed over.
    struct Saved
    {
        clip::ClipOutcome clip;
        std::optional<clip::HandOverOutcome> handOver;
    };

    // Recording as the recorder reports it; true when it cannot be read. Without a recorder
    // nothing records.
    bool recording() const;
    // Whether the player has a call open; not when its Mode cannot be read.
    bool playerHasACall() const;
    QString callFilePath(const QString &name) const { return m_context.callsFolder + u'/' + name; }
    void refuse(const QString &text);
    void start(const clip::ClipRequest &request, const HandOverSetting &handOver);
    void finished();
    // Lists the clip saved as name and makes it the current call.
    void showSaved(const QString &name);

    const Hosts &m_hosts;
    ClipContext m_context;
    QFutureWatcher<Saved> m_watcher;
    // Exists exactly while a save is under way.
    std::unique_ptr<QProgressDialog> m_progress;
};
