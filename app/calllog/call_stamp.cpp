#include "app/calllog/call_stamp.h"

#include "app/calllog/call_file_name.h"

std::optional<QStringView> callNameStamp(QStringView name)
{
    const CallFileParts parts = parseCallFileParts(name);
    return parts.Stamp ? parts.Stamp : startNameStamp(name);
}

quint64 stampMoment(QStringView stamp, int thisYear)
{
    constexpr qsizetype Digits = 12;
    if (stamp.size() != Digits)
        return 0;
    quint64 rest = 0;
    for (const QChar c : stamp) {
        if (c < u'0' || c > u'9')
            return 0;
        rest = rest * 10 + quint64(c.unicode() - u'0');
    }
    // MMDDHHNNSS: the ten digits behind the year.
    constexpr quint64 YearUnit = 10'000'000'000ull;
    const int yy = int(rest / YearUnit);
    // A clock a little ahead of this machine's, over New Year, is still this century's.
    const int latest = thisYear + 1;
    const int year = latest - (((latest - yy) % 100) + 100) % 100;
    return quint64(year) * YearUnit + rest % YearUnit;
}
