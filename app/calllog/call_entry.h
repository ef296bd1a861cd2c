#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <vector>

// One listed call file, as the grid shows it and the player opens it.
//
// The file name is the one text kept: the description, the stamp and the date text are cut
// from it, or made from it, whenever they are asked for, so that a folder of a hundred thousand
// calls costs about its names' size in memory and not four texts a call.
struct CallEntry
{
    // The file's name as listed: no folder, not trimmed.
    QString CallFileName;
    // Milliseconds recorded, cut from the file name; 0 where the name does not give it.
    qint32 LengthMs = 0;
    // The call's playback selection in milliseconds of the player. A load selects nothing yet
    // (SelectionEnd -1); the first opening of the call selects all of it.
    qint32 SelectionStart = 0;
    qint32 SelectionEnd = -1;
    // Whether the selection is kept with the call in the calls folder (KeptSelections): set by
    // the load for a call that carries one, and by keeping or forgetting it.
    bool SelectionKept = false;

    // The entry a load makes of a listed name.
    static CallEntry listed(const QString &name);

    // Cut from the file name; empty where the name does not give it.
    QStringView descriptionView() const;
    QString Description() const { return descriptionView().toString(); }
    // The start stamp YYMMDDHHNNSS cut from the file name, a start name's too; empty where the
    // name does not give it.
    QStringView stampView() const;
    QString Stamp() const { return stampView().toString(); }
    // The "Date & Time" column: FormatCallDate of Stamp; empty when Stamp makes no date.
    QString DateText() const;
};

// The calls behind the grid in the order shown: grid row i shows entry i.
using CallList = std::vector<CallEntry>;
