#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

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

    const QList<Section> &sections() const { return m_sections; }

private:
    // One line of the text, without its line feed: as read, or as the writer made it. Small,
    // since a text of many short lines holds as many of these as it has lines.
    struct Line
    {
        qsizetype from = 0;   // where a line read lies in the text read, or which of m_made
        qsizetype size = -1;  // its length; -1 for a line made since
        qsizetype entry = -1; // the entry of its block's section it gives, or -1
    };
    // A section header with the lines up to the next header, or lines that belong to no
    // section: those before the first header (block 0, always there) and those after a header
    // that is not one.
    struct Block
    {
        qsizetype section = -1;
        QList<Line> lines; // a section's header first
    };
    // Where an entry's value is written: the last line that gives it, which decides.
    struct Place
    {
        qsizetype block = 0;
        qsizetype line = 0;
    };
    // An entry's name in the one index of all keys, which also says where the entry is
    // written: an index of its own for every section would cost far more than the entry itself
    // in a text of many small sections.
    struct KeyName
    {
        qsizetype section = -1;
        QString folded;
        friend bool operator==(const KeyName &, const KeyName &) = default;
        friend size_t qHash(const KeyName &name, size_t seed = 0)
        {
            return qHashMulti(seed, name.section, name.folded);
        }
    };
    struct KeySlot
    {
        qsizetype entry = -1;
        Place place;
    };

    static std::optional<IniText> read(const QByteArray &text, bool strict, QString *error);

    qsizetype findSection(const QString &section) const;
    qsizetype findEntry(qsizetype section, const QString &key) const;
    qsizetype addSection(const QString &name, qsizetype block);
    qsizetype addEntry(qsizetype section, const Entry &entry, Place place,
                       const QString &foldedKey);
    Line made(const QByteArray &bytes, qsizetype entry);
    // Puts bytes in place of line, in the room of its bytes when it was made too.
    void remake(Line &line, const QByteArray &bytes, qsizetype entry);
    QByteArray withLineEnd(const QByteArray &bytes) const;
    QByteArrayView bytesOf(const Line &line) const;
    void rebuildIndex();

    QByteArray m_read; // the text read, which holds the lines read
    QList<Section> m_sections;
    QList<qsizetype> m_lastBlock;             // per section, the block a new key goes in
    QHash<KeyName, KeySlot> m_keys;           // section and case-folded key to entry
    QList<QByteArray> m_made;                 // the bytes of the lines made since reading
    QHash<QString, qsizetype> m_sectionIndex; // case-folded name to section
    QList<Block> m_blocks{Block{}};
    bool m_crlf = false; // lines end in CR LF in the text read, so new lines do too
};

// Whether two section names or keys are the same to the stores.
bool sameName(const QString &a, const QString &b);

// Why bytes are no text at all, so that no line of them can be taken as written: a NUL or
// another control character that text does not hold, or the byte-order mark of UTF-16 or
// UTF-32. Nullopt for text, in any 8-bit encoding.
std::optional<QString> whyNotText(const QByteArray &bytes);

} // namespace ini
