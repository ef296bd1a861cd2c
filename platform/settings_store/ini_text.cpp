/*
 * Parses key=value text into ordered sections and writes them back, with escapes that carry
 * backslashes, line breaks and edge spaces through the trip. Parsing trims each piece before it
 * unescapes it, so an escaped space at an end survives the trim. Both parsing and setValue look a
 * name up first and append only when it is absent, so a section or key differing only in case is
 * never held twice. Comments and lines that were passed over are not held, and so are missing from
 * what toText gives.
 */
#include "platform/settings_store/ini_text.h"

#include "platform/text/hex_digit.h"

namespace settings_store {

namespace {

enum class Field { Section, Key, Value };

// Characters that would change how a line reads back are written as escapes: a backslash,
// line breaks and other control characters anywhere, spaces at either end (reading trims
// them), and in names the characters that end a name or start a comment.
bool needsEscape(QChar c, qsizetype at, qsizetype length, Field field)
{
    const char16_t u = c.unicode();
    if (u == u'\\' || u < 0x20 || u == 0x7f)
        return true;
    if (u == u' ' && (at == 0 || at == length - 1))
        return true;
    // Each field guards only what parse looks for in it. A key is cut at the first equals sign, so
    // one inside a value is harmless, and the comment signs and the bracket matter only as the
    // first character of a line.
    switch (field) {
    case Field::Section:
        return u == u']';
    case Field::Key:
        return u == u'=' || (at == 0 && (u == u'[' || u == u';' || u == u'#'));
    case Field::Value:
        return false;
    }
    return false;
}

QString escaped(const QString &text, Field field)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!needsEscape(c, i, text.size(), field)) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Always two digits, which is enough because the characters that reach here are at
            // most 0x7f. The fixed width keeps a following hex letter apart: the key a=b is
            // written a\x3db, and reading takes 3d and leaves the b.
            out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

// An escape the writer never makes is kept as it stands, backslash and all: a hand-written
// path such as C:\temp reads back as written.
QString unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash that ends the text has nothing to escape and stands for itself.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(i + 1);
        switch (next.unicode()) {
        case u'\\':
            out += u'\\';
            ++i;
            continue;
        case u'n':
            out += u'\n';
            ++i;
            continue;
        case u'r':
            out += u'\r';
            ++i;
            continue;
        case u't':
            out += u'\t';
            ++i;
            continue;
        case u'x':
            // Both digits must lie within the text; a cut-off \x4 falls through and is kept as it
            // stands.
            if (i + 3 < text.size()) {
                const int high = hexDigitValue(text.at(i + 2));
                const int low = hexDigitValue(text.at(i + 3));
                if (high >= 0 && low >= 0) {
                    // For \x20 this is 2 * 16 + 0 = 32, a space. The index moves by three here and
                    // by one more in the loop, past all four characters.
                    out += QChar(char16_t(high * 16 + low));
                    i += 3;
                    continue;
                }
            }
            break;
        default:
            break;
        }
        // Reached when no escape matched. Only the backslash is added; the character after it is
        // taken as ordinary text in the next round, so \q stays \q.
        out += c;
    }
    return out;
}

bool sameName(const QString &a, const QString &b)
{
    // The comparison does not depend on the user's locale, so a file matches the same way under
    // every language setting.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniText IniText::parse(const QByteArray &text)
{
    IniText ini;
    // Entries belong to the last good section header; after a header that is not one, they
    // belong nowhere until the next good one, rather than to the section above it.
    Section *current = nullptr;
    // The line views below point into this string, so it must outlive the loop.
    const QString all = QString::fromUtf8(text);
    for (QStringView line : QStringView(all).split(u'\n')) {
        // Trimming also takes off the carriage return of a file with Windows line ends.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            current = nullptr;
            if (!line.endsWith(u']'))
                continue;
            // A line that starts with one bracket and ends with the other has at least two
            // characters, so the length cannot be negative; [] gives an empty name and is passed
            // over.
            const QString name = unescaped(line.sliced(1, line.size() - 2).trimmed());
            if (name.isEmpty())
                continue;
            // A header that comes again continues the earlier section, so its keys are merged
            // there.
            current = ini.find(name);
            if (!current) {
                ini.m_sections.append(Section{name, {}});
                // The pointer stays good while entries are added, because the section list grows
                // only here, where it is set anew.
                current = &ini.m_sections.last();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || !current)
            continue;
        const QString key = unescaped(line.first(equals).trimmed());
        if (key.isEmpty())
            continue;
        const QString value = unescaped(line.sliced(equals + 1).trimmed());
        bool found = false;
        for (Entry &entry : current->entries) {
            if (sameName(entry.key, key)) {
                // The last value wins but keeps the first one's place and spelling: a=1, b=2, A=3
                // reads as a=3, b=2.
                entry.value = value;
                found = true;
                break;
            }
        }
        if (!found)
            current->entries.append(Entry{key, value});
    }
    return ini;
}

QByteArray IniText::toText() const
{
    QString out;
    for (const Section &section : m_sections) {
        if (!out.isEmpty())
            out += u'\n';
        out += u'[' + escaped(section.name, Field::Section) + QLatin1String("]\n");
        for (const Entry &entry : section.entries)
            out +=
                escaped(entry.key, Field::Key) + u'=' + escaped(entry.value, Field::Value) + u'\n';
    }
    return out.toUtf8();
}

std::optional<QString> IniText::value(const QString &section, const QString &key) const
{
    if (const Section *s = find(section)) {
        for (const Entry &entry : s->entries) {
            if (sameName(entry.key, key))
                return entry.value;
        }
    }
    // Absent is told apart from empty: a line "key=" gives an empty string, not nullopt.
    return std::nullopt;
}

QList<Entry> IniText::entries(const QString &section) const
{
    const Section *s = find(section);
    return s ? s->entries : QList<Entry>();
}

void IniText::setValue(const QString &section, const QString &key, const QString &value)
{
    Section *s = find(section);
    if (!s) {
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    for (Entry &entry : s->entries) {
        if (sameName(entry.key, key)) {
            entry.value = value;
            return;
        }
    }
    s->entries.append(Entry{key, value});
}

Section *IniText::find(const QString &section)
{
    for (Section &s : m_sections) {
        if (sameName(s.name, section))
            return &s;
    }
    return nullptr;
}

const Section *IniText::find(const QString &section) const
{
    for (const Section &s : m_sections) {
        if (sameName(s.name, section))
            return &s;
    }
    return nullptr;
}

} // namespace settings_store
