/*
 * Cuts call file names into their parts and builds the names that are cut. parseCallFileParts
 * returns views into the name it is given, which must outlive them; ParseCallFileName copies them
 * out. The builders and the parse share the separators and the four-character ending, so a change
 * to one side needs the other.
 */
#include "app/calllog/call_file_name.h"

#include "app/calllog/leading_number.h"

#include <QDateTime>

namespace {

// Must stay four characters long, the count that the parse and CallFinalName take off a name's
// end.
const QString Extension = QStringLiteral(".wav");

} // namespace

QStringView trimmedSpaces(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString trimSpaces(QStringView text)
{
    return trimmedSpaces(text).toString();
}

CallFileParts parseCallFileParts(QStringView name)
{
    // Positions as the grammar counts them, from 1, with 0 for a separator not there.
    const qsizetype length = name.size();
    const qsizetype p1 = name.indexOf(DescriptionEnd) + 1;
    const qsizetype p2 = name.indexOf(StampEnd) + 1;

    CallFileParts parts;
    if (p1 > 0)
        parts.Description = trimmedSpaces(name.first(p1 - 1));
    // In "Caller One» 960717143005 µ45230.wav" p1 is 11 and p2 is 26, so 14 characters are cut and
    // trimmed to 12. A missing or earlier "µ" makes the length negative.
    if (const qsizetype stampLength = p2 - p1 - 1; stampLength >= 0)
        parts.Stamp = trimmedSpaces(name.sliced(p1, stampLength));
    if (const qsizetype numberLength = length - p2 - 4; numberLength >= 0)
        parts.LengthMs = readLeadingNumber(name.sliced(p2, numberLength));
    return parts;
}

CallFileFields ParseCallFileName(const QString &name)
{
    const CallFileParts parts = parseCallFileParts(name);
    CallFileFields fields;
    if (parts.Description)
        fields.Description = parts.Description->toString();
    if (parts.Stamp)
        fields.Stamp = parts.Stamp->toString();
    fields.LengthMs = parts.LengthMs;
    return fields;
}

std::optional<QStringView> startNameStamp(QStringView name)
{
    const qsizetype p = name.indexOf(DescriptionEnd);
    // The last test keeps the cut below from a negative length, as in "»abc".
    if (p < 0 || name.contains(StampEnd) || name.size() - 4 < p + 1)
        return std::nullopt;
    return trimmedSpaces(name.sliced(p + 1, name.size() - 4 - p - 1));
}

QString CallStartName(const QDateTime &start)
{
    const QDate day = start.date();
    const QTime time = start.time();
    return QStringLiteral("NEW ") + DescriptionEnd + u' ' +
           QString::asprintf("%02d%02d%02d%02d%02d%02d ", day.year() % 100, day.month(), day.day(),
                             time.hour(), time.minute(), time.second()) +
           Extension;
}

QString CallFinalName(const QString &startName, quint32 recordedMs)
{
    // A name shorter than four characters is dropped whole, as chopped() must not be asked for
    // more than there is.
    return startName.chopped(std::min<qsizetype>(4, startName.size())) + StampEnd +
           QString::number(recordedMs) + Extension;
}

bool hasFinalName(QStringView name)
{
    const qsizetype stamp = name.indexOf(DescriptionEnd);
    // Searched from the "»" on, so a "µ" inside the description does not count.
    return stamp >= 0 && name.indexOf(StampEnd, stamp) >= 0;
}

bool fitsCallFileName(QStringView description)
{
    return !description.contains(DescriptionEnd) && !description.contains(StampEnd);
}

QString CallEditedName(const QString &oldName, const QString &newDescription)
{
    const qsizetype p = oldName.indexOf(DescriptionEnd);
    // The tail keeps its "»", so "Bob " for "NEW » 960717143005 .wav" gives "Bob» 960717143005
    // .wav".
    const QStringView tail = p < 0 ? QStringView(oldName) : QStringView(oldName).sliced(p);
    return trimSpaces(newDescription) + trimSpaces(tail);
}
