// Fuzzes the reading of call file names and the date text of their stamps: any bytes, taken
// as a UTF-8 file name (a NUL byte ends the name and starts a description for it), must parse
// and format without a fault, and what comes out must hold to the grammar.
#include "app/calllog/call_file_name.h"
#include "app/calllog/format_call_date.h"

#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

bool contains(const QString &name, const QString &part)
{
    return name.contains(part);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = bytes.indexOf('\0');
    const QString name = QString::fromUtf8(nul < 0 ? bytes : bytes.first(nul));
    const QString description = nul < 0 ? QString() : QString::fromUtf8(bytes.sliced(nul + 1));

    const CallFileFields fields = ParseCallFileName(name);
    // The values are pieces of the name, found where the grammar puts them.
    check(fields.Description.has_value() == name.contains(DescriptionEnd));
    if (fields.Description)
        check(contains(name, *fields.Description) && !fields.Description->contains(DescriptionEnd));
    if (fields.Stamp)
        check(contains(name, *fields.Stamp) && !fields.Stamp->contains(StampEnd));

    // A start name's stamp is a piece of it, cut where nothing else yields one.
    const std::optional<QStringView> startStamp = startNameStamp(name);
    if (startStamp)
        check(!fields.Stamp && contains(name, startStamp->toString()));

    // A new description given to a name with a "»" is what the new name parses back to, as
    // long as it fits a name, holding no separator itself.
    const QString edited = CallEditedName(name, description);
    check(fitsCallFileName(description) ==
          (!description.contains(DescriptionEnd) && !description.contains(StampEnd)));
    if (name.contains(DescriptionEnd) && fitsCallFileName(description))
        check(ParseCallFileName(edited).Description == trimSpaces(description));

    // The date text of the name, and of its stamp, always has its separators; one formatter
    // kept across inputs gives what a fresh one gives.
    static const QLocale usEnglish(QLocale::English, QLocale::UnitedStates);
    static const CallDateFormatter kept(usEnglish);
    for (const QString &stamp : {name, fields.Stamp.value_or(QString())}) {
        const QString text = FormatCallDate(stamp, usEnglish);
        check(text.contains(QStringLiteral(", ")) && text.count(u'/') >= 2);
        check(kept.format(stamp) == text);
        // Without a date, the text is its separators and a time of day alone.
        if (!hasCallDate(stamp))
            check(text.startsWith(QStringLiteral(", //")));
    }
    return 0;
}
