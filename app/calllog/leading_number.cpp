#include "app/calllog/leading_number.h"

#include <algorithm>
#include <limits>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The next character that is not a space, from i on; size() when there is none.
qsizetype skipSpaces(QStringView text, qsizetype i)
{
    while (i < text.size() && text[i] == u' ')
        ++i;
    return i;
}

} // namespace

std::optional<qint32> readLeadingNumber(QStringView text)
{
    // The magnitude is kept exactly while it can still fit and held just past the limit once
    // it cannot, so long runs of digits never wrap.
    constexpr quint64 Limit = quint64(std::numeric_limits<qint32>::max()) + 1;
    qsizetype i = skipSpaces(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        i = skipSpaces(text, i + 1);
    }
    quint64 magnitude = 0;
    for (; i < text.size() && isDigit(text[i]); i = skipSpaces(text, i + 1)) {
        magnitude = std::min(magnitude * 10 + quint64(text[i].unicode() - u'0'), Limit + 1);
    }
    if (i < text.size() && text[i] == u'.') {
        i = skipSpaces(text, i + 1);
        int firstDecimal = -1;
        bool laterNonZero = false;
        for (; i < text.size() && isDigit(text[i]); i = skipSpaces(text, i + 1)) {
            const int digit = text[i].unicode() - u'0';
            if (firstDecimal < 0)
                firstDecimal = digit;
            else if (digit != 0)
                laterNonZero = true;
        }
        const bool up = firstDecimal > 5 || (firstDecimal == 5 && (laterNonZero || magnitude % 2));
        if (up)
            ++magnitude;
    }
    if (magnitude > Limit || (!negative && magnitude == Limit))
        return std::nullopt;
    return negative ? qint32(-qint64(magnitude)) : qint32(magnitude);
}
