#pragma once

#include <QChar>
#include <QString>

#include <random>

namespace bench {

// The i-th call of a folder the benchmarks fill: named as the program names its calls, with a
// description, a stamp and a length drawn from `random`, which the caller seeds so that every
// run fills the same folder.
inline QString morningShowCallName(int i, std::mt19937 &random)
{
    return QStringLiteral("Caller %1 from the morning show").arg(i) + QChar(0x00BB) +
           QString::asprintf(" %02u%02u%02u%02u%02u%02u ", unsigned(random() % 100),
                             unsigned(random() % 12 + 1), unsigned(random() % 28 + 1),
                             unsigned(random() % 24), unsigned(random() % 60),
                             unsigned(random() % 60)) +
           QChar(0x00B5) + QString::number(random() % 3600000) + QStringLiteral(".wav");
}

} // namespace bench
