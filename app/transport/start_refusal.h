#pragma once

#include "app/calllog/call_log_message.h"
#include "platform/ole/hresult.h"

#include <QString>

// Why a Record did not start, for the operator: a press that seems to do nothing leaves a live
// call unrecorded while everyone believes it is being kept.
struct StartFailure
{
    // Whether the program has a recorder at all.
    bool recorder = true;
    // The control error RecordStart raised, and its text; S_OK when it raised none (it then
    // ran without a file to write to).
    HRESULT error = S_OK;
    QString description;
    // The recorder's DiskFull after the start: the call file had no room even for its header.
    bool diskFull = false;
    // Why the call file could not be made before the recorder was started, in the system's
    // error number; 0 when it was made.
    int claimError = 0;
    // Why this studio's spool, which a call for a shared calls folder is recorded into, could
    // not be made; empty when it was.
    QString spoolProblem;
};

// The warning box saying why: the sound input, or what stands in the way of the call file in
// the calls folder (missing, no room, read-only), or else the recorder's own words.
CallLogMessage startRefusal(const StartFailure &failure, const QString &callsFolder);
