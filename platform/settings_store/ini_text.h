#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The text form of the settings store: sections of key=value lines, as people expect to find
// in a configuration folder and can read or mend by hand. Sections and keys keep the order in
// which they were first written, which is what reading a whole section promises; a value
// written again keeps its place.
namespace settings_store {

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
    // damaged lines and nothing else. Bytes that are not UTF-8 read as replacement characters.
    static IniText parse(const QByteArray &text);
    QByteArray toText() const;

    // Section names and keys match without regard to case, as in the per-user registry the
    // store stands in for; the spelling first written is kept.
    std::optional<QString> value(const QString &section, const QString &key) const;
    QList<Entry> entries(const QString &section) const;
    void setValue(const QString &section, const QString &key, const QString &value);

    const QList<Section> &sections() const { return m_sections; }

private:
    Section *find(const QString &section);
    const Section *find(const QString &section) const;

    QList<Section> m_sections;
};

} // namespace settings_store
