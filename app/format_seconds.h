#pragma once

#include <QLocale>
#include <QString>
#include <QtGlobal>

// Milliseconds as the read-outs show seconds: at least one integer digit, exactly one decimal,
// rounded half away from zero, the locale's decimal separator and no group separator. 12345
// gives "12.3", 500 "0.5", 61000 "61.0"; with a German locale 12345 gives "12,3".
QString FormatSeconds(qint32 ms, const QLocale &locale = QLocale());

// Milliseconds recorded as the running record time shows them: seconds with exactly two
// decimals, rounded half up, the locale's decimal separator, no group separator and no minutes.
// 102 gives "0.10", 1500 "1.50", 75250 "75.25".
QString FormatRecordTime(quint32 ms, const QLocale &locale = QLocale());
