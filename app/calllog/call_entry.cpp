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
    // What parseCallFileParts gives as the description, without looking for the other parts:
    // the sort and the grid ask for it of every call.
    const qsizetype end = CallFileName.indexOf(DescriptionEnd);
    return end >= 0 ? trimmedSpaces(QStringView(CallFileName).first(end)) : QStringView();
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
