#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The text form of the per-user stores: sections of key=value lines, as people expect to find
// in a configuration folder and can read or mend by hand. Sections and keys keep the order in
// which they were first written; a value written again keeps its place.
//
// Whatever a name or value holds, it reads back exactly as written: backslashes, line breaks
// and other control characters, blanks at either end (reading trims every kind of blank, the
// no-break and ideographic spaces and the line and paragraph separators among them) and the
// characters that end a name are written as escapes (\\, \n, \r, \t, \xHH, \uHHHH).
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
    // damaged lines and nothing else. Repeated sections and keys merge, the last value in the
    // first place. Bytes that are not UTF-8 read as replacement characters.
    static IniText parse(const QByteArray &text);
    // Takes the text only when every line is what the writer makes (or a comment, or blank):
    // no stray line, no entry outside a section, no escape the writer does not make, no
    // section or key twice, nothing that is not UTF-8. Otherwise nullopt, and error says
    // which line is wrong and how.
    static std::optional<IniText> parseStrict(const QByteArray &text, QString *error);

    // The text, after comment (one "# " line per line of it) when one is given.
    QByteArray toText(const QString &comment = QString()) const;

    // Section names and keys match without regard to case, as in the per-user registry the
    // stores stand in for; the spelling first written is kept.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QList<Entry> entries(const QString &section) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    // False when there was nothing to remove.
    bool removeValue(const QString &section, const QString &key);
    bool removeSection(const QString &section);

    const QList<Section> &sections() const { return m_sections; }

private:
    static std::optional<IniText> read(const QByteArray &text, bool strict, QString *error);

    Section *find(const QString &section);
    const Section *find(const QString &section) const;

    QList<Section> m_sections;
};

// Whether two section names or keys are the same to the stores.
bool sameName(const QString &a, const QString &b);

} // namespace ini
