#include "platform/ini/ini_text.h"

#include "platform/text/hex_digit.h"

#include <QStringDecoder>

namespace ini {

namespace {

enum class Field { Section, Key, Value };

// Characters that would change how a line reads back are written as escapes: a backslash,
// line breaks and other control characters anywhere, blanks at either end (reading trims
// them), and in names the characters that end a name or start a comment.
bool needsEscape(QChar c, qsizetype at, qsizetype length, Field field)
{
    const char16_t u = c.unicode();
    if (u == u'\\' || u < 0x20 || u == 0x7f)
        return true;
    if (c.isSpace() && (at == 0 || at == length - 1))
        return true;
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
            // Everything escaped lies in the basic plane: control characters, blanks and
            // ASCII punctuation.
            if (c.unicode() <= 0xff)
                out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
            else
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

// The character that digits hex digits at text[at] stand for, or -1.
int hexCode(QStringView text, qsizetype at, int digits)
{
    if (at + digits > text.size())
        return -1;
    int code = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = hexDigitValue(text.at(at + i));
        if (digit < 0)
            return -1;
        code = code * 16 + digit;
    }
    return code;
}

// Leniently, an escape the writer never makes is kept as it stands, backslash and all, so a
// hand-written path such as C:\Calls reads back as written; strictly it makes the text
// unreadable (nullopt).
std::optional<QString> unescaped(QStringView text, bool strict)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\') {
            out += c;
            continue;
        }
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        int code = -1;
        int length = 2;
        switch (next.unicode()) {
        case u'\\':
            code = u'\\';
            break;
        case u'n':
            code = u'\n';
            break;
        case u'r':
            code = u'\r';
            break;
        case u't':
            code = u'\t';
            break;
        case u'x':
            code = hexCode(text, i + 2, 2);
            length = 4;
            break;
        case u'u':
            code = hexCode(text, i + 2, 4);
            length = 6;
            break;
        default:
            break;
        }
        if (code >= 0) {
            out += QChar(char16_t(code));
            i += length - 1;
        } else if (strict) {
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

QString lineError(qsizetype number, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(number).arg(what);
}

} // namespace

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

IniText IniText::parse(const QByteArray &text)
{
    return *read(text, false, nullptr);
}

std::optional<IniText> IniText::parseStrict(const QByteArray &text, QString *error)
{
    return read(text, true, error);
}

std::optional<IniText> IniText::read(const QByteArray &text, bool strict, QString *error)
{
    IniText ini;
    // Entries belong to the last good section header; after a header that is not one, they
    // belong nowhere until the next good one, rather than to the section above it.
    Section *current = nullptr;
    qsizetype number = 0;
    const auto refuse = [&](const QString &what) {
        if (error)
            *error = lineError(number, what);
        return std::nullopt;
    };
    for (const QByteArray &bytes : text.split('\n')) {
        ++number;
        QString decoded;
        if (strict) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            decoded = utf8(bytes);
            if (utf8.hasError())
                return refuse(QStringLiteral("not UTF-8 text"));
        } else {
            decoded = QString::fromUtf8(bytes);
        }
        const QStringView line = QStringView(decoded).trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;

        if (line.startsWith(u'[')) {
            current = nullptr;
            if (!line.endsWith(u']')) {
                if (strict)
                    return refuse(QStringLiteral("a section header without its closing ]"));
                continue;
            }
            const auto name = unescaped(line.sliced(1, line.size() - 2).trimmed(), strict);
            if (!name)
                return refuse(QStringLiteral("an escape this text never holds"));
            if (name->isEmpty()) {
                if (strict)
                    return refuse(QStringLiteral("a section without a name"));
                continue;
            }
            current = ini.find(*name);
            if (current && strict)
                return refuse(QStringLiteral("section [%1] a second time").arg(*name));
            if (!current) {
                ini.m_sections.append(Section{*name, {}});
                current = &ini.m_sections.last();
            }
            continue;
        }

        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            if (strict)
                return refuse(QStringLiteral("neither a section header nor a key=value entry"));
            continue;
        }
        if (!current) {
            if (strict)
                return refuse(QStringLiteral("an entry outside any section"));
            continue;
        }
        const auto key = unescaped(line.first(equals).trimmed(), strict);
        const auto value = unescaped(line.sliced(equals + 1).trimmed(), strict);
        if (!key || !value)
            return refuse(QStringLiteral("an escape this text never holds"));
        if (key->isEmpty()) {
            if (strict)
                return refuse(QStringLiteral("an entry without a key"));
            continue;
        }
        Entry *existing = nullptr;
        for (Entry &entry : current->entries) {
            if (sameName(entry.key, *key)) {
                existing = &entry;
                break;
            }
        }
        if (existing && strict)
            return refuse(QStringLiteral("key %1 a second time in [%2]").arg(*key, current->name));
        if (existing)
            existing->value = *value;
        else
            current->entries.append(Entry{*key, *value});
    }
    return ini;
}

QByteArray IniText::toText(const QString &comment) const
{
    QString out;
    if (!comment.isEmpty()) {
        for (const QString &line : comment.split(u'\n'))
            out += QLatin1String("# ") + line + u'\n';
    }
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

bool IniText::removeValue(const QString &section, const QString &key)
{
    Section *s = find(section);
    return s && s->entries.removeIf([&key](const Entry &e) { return sameName(e.key, key); }) > 0;
}

bool IniText::removeSection(const QString &section)
{
    return m_sections.removeIf([&section](const Section &s) { return sameName(s.name, section); }) >
           0;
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

} // namespace ini
