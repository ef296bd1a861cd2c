#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

class QDateTime;

// A call's file name is the only place its description, start time and length are kept:
//   description "»" stamp "µ" milliseconds ".wav"
// The stamp is the local start time as YYMMDDHHNNSS. A name goes through three stages:
//   while recording   NEW » 960717143005 .wav
//   once recorded     NEW » 960717143005 µ45230.wav
//   once described    Caller One» 960717143005 µ45230.wav
// Everything here works on characters: "»" and "µ" are one character each, though two bytes
// each in the file system's UTF-8.

// The first "»" ends the description, the first "µ" the stamp.
inline constexpr QChar DescriptionEnd = u'\u00BB';
inline constexpr QChar StampEnd = u'\u00B5';

// What a name yields; a field is empty (no value) where the name does not give it:
// - Description: the text before the first "»", trimmed; none without a "»".
// - Stamp: the text between the first "»" and the first "µ", trimmed (from the start of the
//   name when there is no "»"); none without a "µ" or with the "µ" before the "»".
// - LengthMs: the number the text between the first "µ" and the last four characters begins
//   with (the whole name less its last four characters when there is no "µ"), as
//   readLeadingNumber() reads it; none when the "µ" is among the last three characters, or
//   the number does not fit 32 bits.
struct CallFileFields
{
    std::optional<QString> Description;
    std::optional<QString> Stamp;
    std::optional<qint32> LengthMs;
};

CallFileFields ParseCallFileName(const QString &name);

// The same values as the parts of the name they are cut from, for a caller that copies them
// where it likes; the length as ParseCallFileName gives it.
struct CallFileParts
{
    std::optional<QStringView> Description;
    std::optional<QStringView> Stamp;
    std::optional<qint32> LengthMs;
};

CallFileParts parseCallFileParts(QStringView name);

// The stamp of a start name: for a name with a "»" and no "µ" at all, the text between the
// first "»" and the last four characters, trimmed; none for any other name. The parse gives
// such a name no stamp, as no "µ" ends it, yet it is the start of a call not finished, or
// still being recorded, and dates the call as well as a final name's stamp does.
std::optional<QStringView> startNameStamp(QStringView name);

// The name a new recording is made under: "NEW » " + the stamp + " .wav".
QString CallStartName(const QDateTime &start);
// The name once recording stopped: the start name (or a full path ending in it) less its last
// four characters, then "µ", the milliseconds recorded and ".wav". The milliseconds are the
// millisecond clock's unsigned 32-bit difference.
QString CallFinalName(const QString &startName, quint32 recordedMs);
// Whether a name is a final one: a "µ" somewhere behind its first "»", as the recorded length
// follows the stamp. A recording takes its final name only once the recorder has completed the
// file; a start name, the name of a file still being written or cut off, has none.
bool hasFinalName(QStringView name);
// Whether a description can stand in a name: it holds neither "»" nor "µ", since the first
// "»" of a name ends its description and the first "µ" its stamp, and a description with
// either would be read back cut at it.
bool fitsCallFileName(QStringView description);
// The name for a new description: the description trimmed, then at once the old name's text
// from its first "»" to its end, trimmed; the whole old name when it has no "»".
QString CallEditedName(const QString &oldName, const QString &newDescription);

// Spaces removed at both ends; other white space is kept, as it is in a name.
QString trimSpaces(QStringView text);
QStringView trimmedSpaces(QStringView text);
