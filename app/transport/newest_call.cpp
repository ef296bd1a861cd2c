/*
 * Reads the leading digits of call stamps as numbers, and picks a call by the largest of them when
 * the lookup by file name finds nothing.
 */
#include "app/transport/newest_call.h"

#include "app/calllog/call_library.h"

#include <limits>

quint64 stampNumber(QStringView stamp)
{
    constexpr quint64 Max = std::numeric_limits<quint64>::max();
    quint64 number = 0;
    for (const QChar c : stamp) {
        if (c < u'0' || c > u'9')
            break;
        const quint64 digit = quint64(c.unicode() - u'0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently and leave a
        // wrong number that still compares.
        if (number > (Max - digit) / 10)
            return 0;
        number = number * 10 + digit;
    }
    return number;
}

std::optional<int> NewestCallIndex(const CallList &list)
{
    quint64 best = 0;
    std::optional<int> result;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const quint64 v = stampNumber(list[i].stampView());
        // Starting from 0, the strict comparison both skips unreadable stamps and keeps the first
        // of equals.
        if (v > best) {
            best = v;
            result = int(i);
        }
    }
    return result;
}

std::optional<int> RecordedCallIndex(const CallList &list, const QString &fileName)
{
    if (const std::optional<std::size_t> at = findCall(list, fileName))
        return int(*at);
    return NewestCallIndex(list);
}
