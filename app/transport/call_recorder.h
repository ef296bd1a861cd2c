#pragma once

#include "app/calllog/call_log_message.h"
#include "app/transport/held_call.h"
#include "app/transport/input_watch.h"

#include <QDateTime>
#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

class CallLease;
struct Hosts;
class RecorderHost;
struct StartFailure;
struct TransportContext;

// How a recording ended.
struct EndedCall
{
    // The name of the call file the recording ended in, without its folder; empty when none
    // ran or its name could not be read.
    QString name;
    // The length the call is named by, and how much of it came before the record time began:
    // the pre-roll the file holds. Both 0 when no recording ran.
    quint32 lengthMs = 0;
    quint32 leadInMs = 0;
    // What the operator is to be told of the call, in the order it arose: shown by the caller
    // once the transport no longer looks like recording, so no message stands in front of a
    // record time still running.
    std::vector<CallLogMessage> notices;
};

// Recording a call through the recorder control: the call file named for its start, the
// recorder started and stopped, the running record time shown, and the file renamed for the
// length recorded once the recorder has completed it.
//
// Whether a recording runs is always read from the recorder's Recording property; nothing here
// keeps a flag of its own. The recorder's errors are logged and passed over: a start the
// recorder refuses leaves everything as it was.
class CallRecorder
{
public:
    CallRecorder(const Hosts &hosts, const TransportContext &context);
    ~CallRecorder();
    CallRecorder(const CallRecorder &) = delete;
    CallRecorder &operator=(const CallRecorder &) = delete;

    // Starts a recording, unless one runs: the call file is made, exclusively, under "NEW » " +
    // the local start time as YYMMDDHHNNSS + " .wav" in the calls folder, or the first second
    // after it whose name nobody holds, here or in another studio. Only a start the recorder
    // confirms gives the record look, the record time in lblCurrent and tmrElapsed: one that
    // got the device running without a file to write to is ended again at once. A start that
    // fails says why in a warning box and leaves no file of its own behind.
    void StartRecording();
    // Ends the running recording, if any: the recorder completes the file, which is then
    // renamed with "µ" and the milliseconds recorded, one more for as long as that name is
    // taken (never over another file; never more than the file holds), and the recorder's
    // FileName is cleared. A call that cannot be given its final name is kept all the same and
    // the operator told where: under its start name, or, where its folder went with it, saved
    // from the file held open since the start. When the recorder had input missing during the
    // call, the operator is then told for how long. Nothing is shown here: what is to be told
    // comes back with the call's name.
    [[nodiscard]] EndedCall StopRecording();
    // tmrElapsed: lblCurrent shows the seconds recorded so far, with two decimals, and the input
    // watch shows the input level and the warnings of the recording.
    void tmrElapsedTick();
    // The record time of the running recording, as tmrElapsed shows it, in milliseconds.
    quint32 recordTime() const { return milliseconds() - m_startedAt; }
    const InputWatch &inputWatch() const { return m_inputWatch; }

    // Recording as the recorder reports it; false without a recorder or when it cannot be
    // read.
    bool Recording() const;

    // The millisecond clock when the recorder reported that it was recording, and right after
    // it stopped; both kept from one recording to the next, 0 before the first. Lengths are
    // their unsigned 32-bit difference, so a recording across the clock's wrap is measured
    // truly.
    quint32 recordingStartedAt() const { return m_startedAt; }
    quint32 recordingStoppedAt() const { return m_stoppedAt; }

private:
    RecorderHost *recorder() const;
    void refuseStart(StartFailure failure, const QString &path);
    QString keepUnnamedCall(const QString &path, quint32 named, int error,
                            std::vector<CallLogMessage> &notices);
    void takeLease(const QString &folder, const QString &startName);
    void letGoOfSharedName();
    quint32 milliseconds() const;
    QDateTime localTime() const;
    static CallLogMessage missingInputNotice(std::int32_t ms);

    const Hosts &m_hosts;
    const TransportContext &m_context;
    InputWatch m_inputWatch;
    HeldCall m_heldCall;
    // The recording's start name, and whether it is recorded into the spool: the name is then
    // only held in the calls folder, with the lease that tells other studios it is live.
    QString m_startName;
    bool m_spooled = false;
    std::unique_ptr<CallLease> m_lease;
    quint32 m_startedAt = 0;
    quint32 m_stoppedAt = 0;
};
