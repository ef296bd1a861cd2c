#include "app/calllog/call_entry.h"

#include "app/calllog/call_file_name.h"
#include "app/calllog/call_stamp.h"
#include "app/calllog/format_call_date.h"

CallEntry CallEntry::listed(const QString &name)
{
    CallEntry entry;
    entry.CallFileName = name;
    entry.LengthMs = parseCallFileParts(name).LengthMs.value_or(0);
    return entry;
}

QStringView CallEntry::descriptionView() const
{
    return parseCallFileParts(CallFileName).Description.value_or(QStringView());
}

QStringView CallEntry::stampView() const
{
    return callNameStamp(CallFileName).value_or(QStringView());
}

QString CallEntry::DateText() const
{
    const QStringView stamp = stampView();
    return hasCallDate(stamp) ? CallDateFormatter().format(stamp) : QString();
}
