#pragma once

#include "platform/ini/line_index.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

// The text form of the per-user stores: sections of key=value lines, as people expect to find
// in a configuration folder and can read or mend by hand. Sections and keys keep the order in
// which they were first written; a value written again keeps its place.
//
// Whatever a name or value holds, it reads back exactly as written: backslashes, line breaks
// and other control characters, blanks and byte-order marks at either end (reading trims every
// kind of blank, the no-break and ideographic spaces and the line and paragraph separators
// among them, and U+FEFF) and the characters that end a name are written as escapes (\\, \n,
// \r, \t, \xHH, \uHHHH).
//
// A text that was read is rewritten line for line: comments, blank lines and every line the
// reader passed over stay as they were, byte for byte, and only the line of a value written
// changes. A new key goes below the last key of its section, a new section at the end.
namespace ini {

struct Entry
{
    QString key;
    QString value;
    friend bool operator==(const Entry &, const Entry &) = default;
};

struct Section
{
    QString name;
    QList<Entry> entries;
};

class IniText
{
public:
    // Never fails: lines it cannot make sense of are passed over, so a damaged file costs the
    // damaged lines and nothing else, and they are kept for the rewrite. Repeated sections and
    // keys merge, the last value in the first place. A line that is not UTF-8 is passed over.
    // A text of 512 MiB or more, hundreds of times what a store may hold, is no store: it
    // reads as an empty one.
    static IniText parse(const QByteArray &text);
    // Takes the text only when every line is what the writer makes (or a comment, or blank):
    // no stray line, no entry outside a section, no escape the writer does not make, no
    // section or key twice, nothing that is not UTF-8. Otherwise nullopt, and error says
    // which line is wrong and how.
    static std::optional<IniText> parseStrict(const QByteArray &text, QString *error);

    // The text; led by comment (one "# " line per line of it) when one is given and the text
    // has no comment of its own before its first section.
    QByteArray toText(const QString &comment = QString()) const;

    // Section names and keys match without regard to case, as in the per-user registry the
    // stores stand in for; the spelling first written is kept.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QList<Entry> entries(const QString &section) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    // False when there was nothing to remove. The comments, blank lines and other lines
    // among a removed section's entries stay, with the section before it; a blank line only
    // where the lines before it do not end in one already.
    bool removeValue(const QString &section, const QString &key);
    bool removeSection(const QString &section);

    // Made when asked, from the text: reading keeps no name, key or value apart from it.
    QList<Section> sections() const;
    QStringList sectionNames() const;

private:
    // What a line of the text gives.
    enum class Kind : quint8 {
        Other,      // a comment, a blank line or a line passed over
        Header,     // the header of a section, which begins a block of its lines
        BadHeader,  // a header that is not one, which begins a block of lines of no section
        Entry,      // the first line that gives a key its value, in the section of its block
        EntryAgain, // a later line that gives a key of its section again; the last decides
    };
    static constexpr quint32 None = LineIndex::None;
    // One line of the text, without its line feed: as read, or as the writer made it. Small,
    // since a text of many short lines holds as many of these as it has lines, and all that
    // reading it keeps besides the text and the index of its names.
    struct Line
    {
        quint32 from : 29 = 0; // where a line read lies in the text read, or which of m_made
        Kind kind : 3 = Kind::Other;
        quint32 size = None;    // its length; None for a line made since
        quint32 section = None; // the section of its block, named by its first header line
    };
    // The text read is at most this long, so that a line's place fits beside its kind.
    static constexpr qsizetype LargestText = (qsizetype(1) << 29) - 1;
    // What reading a line needs: room to decode it and the names compared, which each line
    // reuses, so that no line costs an allocation.
    struct Reader;

    static std::optional<IniText> read(const QByteArray &text, bool strict, QString *error);

    QByteArrayView bytesOf(const Line &line) const;
    QByteArrayView bytesOf(quint32 line) const { return bytesOf(m_lines[line]); }
    const LineIndex::Slot *findSection(QStringView folded, quint32 hash, Reader &reader) const;
    quint32 findSection(const QString &section, Reader &reader) const;
    const LineIndex::Slot *findKey(quint32 section, QStringView folded, quint32 hash,
                                   Reader &reader) const;
    const LineIndex::Slot *findKey(quint32 section, const QString &key, Reader &reader) const;
    QString nameOf(quint32 line, Reader &reader) const;
    // The line that first gives the key whose value the line last gives.
    quint32 firstEntry(quint32 section, quint32 last, Reader &reader) const;
    QString valueOf(quint32 line, Reader &reader) const;
    Line made(const QByteArray &bytes, Kind kind, quint32 section);
    // Puts bytes in place of a line's, in the room of its bytes when it was made too.
    void remake(quint32 line, const QByteArray &bytes);
    QByteArray withLineEnd(const QByteArray &bytes) const;
    void rebuildIndex();

    QByteArray m_read;         // the text read, which holds the lines read
    std::vector<Line> m_lines; // in the order of the text
    QList<QByteArray> m_made;  // the bytes of the lines made since reading
    LineIndex m_sections;      // case-folded name to the section's first header line
    LineIndex m_keys;          // section and case-folded key to the line that decides its value
    bool m_crlf = false;       // lines end in CR LF in the text read, so new lines do too
};

// Whether two section names or keys are the same to the stores.
bool sameName(const QString &a, const QString &b);

// Why bytes are no text at all, so that no line of them can be taken as written: a NUL or
// another control character that text does not hold, or the byte-order mark of UTF-16 or
// UTF-32. Nullopt for text, in any 8-bit encoding.
std::optional<QString> whyNotText(const QByteArray &bytes);

} // namespace ini
