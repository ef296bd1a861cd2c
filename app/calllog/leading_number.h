#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

// The number a text begins with, as the call file names and stamps are read: spaces anywhere
// are passed over, a sign may come first, then decimal digits with an optional fraction after
// a ".". The fraction is rounded to the nearest whole number, a half to the even one (2.5
// gives 2, 3.5 gives 4). Text that does not begin with a number gives 0; a number that 32 bits
// cannot hold gives no value, however many digits it has.
std::optional<qint32> readLeadingNumber(QStringView text);
