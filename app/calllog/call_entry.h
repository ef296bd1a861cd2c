#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// One listed call file, as the grid shows it and the player opens it.
struct CallEntry
{
    // Cut from the file name; empty where the name does not give it.
    QString Description;
    // The "Date & Time" column: FormatCallDate of Stamp; empty when Stamp makes no date.
    QString DateText;
    // Milliseconds recorded, cut from the file name; 0 where the name does not give it.
    qint32 LengthMs = 0;
    // The call's playback selection in milliseconds of the player. A load selects nothing yet
    // (SelectionEnd -1); the first opening of the call selects all of it.
    qint32 SelectionStart = 0;
    qint32 SelectionEnd = -1;
    // The file's name as listed: no folder, not trimmed.
    QString CallFileName;
    // The start stamp YYMMDDHHNNSS cut from the file name, a start name's too; empty where the
    // name does not give it.
    QString Stamp;
};

// The calls behind the grid in the order shown: grid row i shows entry i.
using CallList = std::vector<CallEntry>;
