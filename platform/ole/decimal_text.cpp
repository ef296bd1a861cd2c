#include "platform/ole/decimal_text.h"

#include <algorithm>

namespace ole {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// An exponent this far out puts any digit beyond every 32-bit number, or below one half: past
// it, only the direction matters, and the count cannot overflow while it is read.
constexpr std::int64_t ExponentReach = 1'000'000;

} // namespace

std::optional<DecimalText> readDecimalText(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    DecimalText number;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        number.negative = t[i++] == u'-';

    // The mantissa: its digits, and how many of them stand before the point.
    QByteArray digits;
    qsizetype before = -1;
    for (; i < t.size(); ++i) {
        if (isDigit(t[i]))
            digits.append(char(t[i].unicode()));
        else if (t[i] == u'.' && before < 0)
            before = digits.size();
        else
            break;
    }
    if (digits.isEmpty())
        return std::nullopt;
    if (before < 0)
        before = digits.size();

    std::int64_t exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            negativeExponent = t[i++] == u'-';
        const qsizetype first = i;
        for (; i < t.size() && isDigit(t[i]); ++i)
            exponent = std::min(exponent * 10 + (t[i].unicode() - u'0'), ExponentReach);
        if (i == first)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != t.size())
        return std::nullopt;

    // Leading zeros move the point; trailing ones say nothing.
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    qsizetype end = digits.size();
    while (end > lead && digits[end - 1] == '0')
        --end;
    number.digits = digits.mid(lead, end - lead);
    number.point = number.isZero() ? 0 : std::int64_t(before - lead) + exponent;
    return number;
}

HRESULT roundToWhole(const DecimalText &number, std::int32_t min, std::int32_t max,
                     std::int32_t *out)
{
    // Beyond ten digits before the point, no 32-bit number is that large.
    if (number.point > 10)
        return DISP_E_OVERFLOW;
    const auto digitAt = [&number](std::int64_t at) {
        return at >= 0 && at < number.digits.size() ? number.digits[qsizetype(at)] - '0' : 0;
    };
    std::int64_t whole = 0;
    for (std::int64_t at = 0; at < number.point; ++at)
        whole = whole * 10 + digitAt(at);
    // What follows the point decides: more than a half rounds up, a half exactly to the even.
    const int next = number.point >= 0 ? digitAt(number.point) : 0;
    const bool moreAfterIt = number.point >= 0 && number.point + 1 < number.digits.size();
    if (next > 5 || (next == 5 && (moreAfterIt || whole % 2 != 0)))
        ++whole;
    if (number.negative)
        whole = -whole;
    if (whole < min || whole > max)
        return DISP_E_OVERFLOW;
    *out = std::int32_t(whole);
    return S_OK;
}

} // namespace ole
