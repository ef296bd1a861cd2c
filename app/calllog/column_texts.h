#pragma once

// The widest texts the call list's columns can be given, for the widths that show them whole.

#include <QFontMetrics>
#include <QLocale>
#include <QString>

// Of all the texts FormatCallDate can give in this locale, one at least as wide as any in
// `metrics`: the widest weekday, month, day, year and time of day put together, so a column
// that shows it whole shows every call's date and time whole.
QString widestCallDateText(const QLocale &locale, const QFontMetrics &metrics);

// The text of a call's Sec cell: its seconds, "#0.0", and two spaces that keep it off the
// grid line.
QString callLengthText(qint32 ms, const QLocale &locale = QLocale());
// The Sec cell of a call that keeps a selection: the kept part's seconds and the whole call's,
// "12.3 / 60.0", and the two spaces.
QString keptLengthText(qint32 keptMs, qint32 wholeMs, const QLocale &locale = QLocale());
// The same as a screen reader says it, before the column's unit: "12.3 kept of 60.0".
QString keptLengthWords(qint32 keptMs, qint32 wholeMs, const QLocale &locale = QLocale());
// Of the Sec texts of every length up to 99999.9 s (over 27 hours), one at least as wide as any
// in `metrics`.
QString widestCallLengthText(const QLocale &locale, const QFontMetrics &metrics);
// The same of the texts of calls that keep a selection.
QString widestKeptLengthText(const QLocale &locale, const QFontMetrics &metrics);
