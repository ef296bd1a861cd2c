#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

// The start stamp of a call file's name, and the order in time of stamps, by which a folder
// with more calls than the list keeps keeps its newest.

// The stamp a name gives: the parse's (ParseCallFileName), or a start name's
// (startNameStamp()) where the parse gives none; none for any other name.
std::optional<QStringView> callNameStamp(QStringView name);

// A stamp as a number that a later start makes greater: the year in full, then the month, day,
// hour, minute and second. The two-digit year is the latest year with those last digits that is
// not after the year following thisYear (96 is 1996 and 26 is 2026 in 2026), so that a call
// recorded now is newer than any other, in this century or the next. 0 for a stamp that is not
// twelve digits.
quint64 stampMoment(QStringView stamp, int thisYear);
