#include "platform/ini/ini_text.h"

#include "platform/text/hex_digit.h"

#include <QHash>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>

namespace ini {

namespace {

enum class Field { Section, Key, Value };

// Reading trims every kind of blank from either end of a line, a name and a value, and the
// byte-order mark too: invisible, it is taken away by decoders and editors alike.
bool isTrimmed(QChar c)
{
    return c.isSpace() || c.unicode() == 0xfeff;
}

QStringView trimmedText(QStringView text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isTrimmed(text.at(from)))
        ++from;
    while (to > from && isTrimmed(text.at(to - 1)))
        --to;
    return text.sliced(from, to - from);
}

// Characters that would change how a line reads back are written as escapes: a backslash,
// line breaks and other control characters anywhere, blanks at either end (reading trims
// them), and in names the characters that end a name or start a comment.
bool needsEscape(QChar c, qsizetype at, qsizetype length, Field field)
{
    const char16_t u = c.unicode();
    if (u == u'\\' || u < 0x20 || u == 0x7f)
        return true;
    if (isTrimmed(c) && (at == 0 || at == length - 1))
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
            // Everything escaped lies in the basic plane: control characters, blanks, the
            // byte-order mark and ASCII punctuation.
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

using Buffer = QVarLengthArray<QChar, 256>;

QStringView viewOf(const Buffer &buffer)
{
    return QStringView(buffer.constData(), buffer.size());
}

// Leniently, an escape the writer never makes is kept as it stands, backslash and all, so a
// hand-written path such as C:\Calls reads back as written; strictly it makes the text
// unreadable (false).
bool unescapeInto(QStringView text, bool strict, Buffer &out)
{
    out.clear();
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\') {
            out.append(c);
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
            out.append(QChar(char16_t(code)));
            i += length - 1;
        } else if (strict) {
            return false;
        } else {
            out.append(c);
        }
    }
    return true;
}

QString unescaped(QStringView text)
{
    // Most names and values hold no escape at all.
    if (!text.contains(u'\\'))
        return text.toString();
    Buffer out;
    unescapeInto(text, false, out);
    return viewOf(out).toString();
}

QString lineError(qsizetype number, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(number).arg(what);
}

QString folded(const QString &name)
{
    // Names are nearly always ASCII, whose folding is plain lower case, much cheaper than a
    // look-up in the Unicode tables for every character.
    bool upper = false;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80)
            return name.toCaseFolded();
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    if (!upper)
        return name;
    QString lower = name;
    for (QChar &c : lower) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
    }
    return lower;
}

// The same folding as folded(), in place.
void foldInPlace(Buffer &name)
{
    bool ascii = true;
    for (const QChar c : name)
        ascii = ascii && c.unicode() < 0x80;
    if (!ascii) {
        const QString all = viewOf(name).toString().toCaseFolded();
        name.resize(all.size());
        std::copy(all.cbegin(), all.cend(), name.begin());
        return;
    }
    for (QChar &c : name) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() + (u'a' - u'A')));
    }
}

// Seeded for the process, so that no file can be made whose names all meet in one slot.
quint32 sectionHash(QStringView folded)
{
    return quint32(qHash(folded, QHashSeed::globalSeed()));
}

quint32 keyHash(quint32 section, QStringView folded)
{
    return quint32(qHashMulti(QHashSeed::globalSeed(), section, folded));
}

bool isBlank(QByteArrayView line)
{
    return line.trimmed().isEmpty();
}

QByteArray entryText(const QString &key, const QString &value)
{
    return (escaped(key, Field::Key) + u'=' + escaped(value, Field::Value)).toUtf8();
}

} // namespace

bool sameName(const QString &a, const QString &b)
{
    return folded(a) == folded(b);
}

std::optional<QString> whyNotText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff"))
        return QStringLiteral("it begins with the byte-order mark of UTF-16 or UTF-32 text");
    qsizetype line = 1;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\n')
            ++line;
        else if (u < 0x20 && u != '\t' && u != '\v' && u != '\f' && u != '\r')
            return QStringLiteral("line %1 holds the control character 0x%2, which no text holds")
                .arg(line)
                .arg(int(u), 2, 16, QLatin1Char('0'));
    }
    return std::nullopt;
}

struct IniText::Reader
{
    QStringDecoder utf8{QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    Buffer line;      // the line read
    Buffer name;      // the folded name looked for
    Buffer other;     // a line that may give that name
    Buffer otherName; // the folded name it gives

    // The line's text, trimmed; nullopt when it is not UTF-8.
    std::optional<QStringView> text(QByteArrayView bytes) { return decode(bytes, line); }

    // The name (not yet unescaped) that a section header or an entry gives.
    static QStringView rawName(QStringView text, Kind kind)
    {
        return trimmedText(kind == Kind::Header ? text.sliced(1, text.size() - 2)
                                                : text.first(text.indexOf(u'=')));
    }

    // raw unescaped and folded into name; false when strict and it holds an escape the
    // writer never makes.
    bool foldName(QStringView raw, bool strict)
    {
        if (!unescapeInto(raw, strict, name))
            return false;
        foldInPlace(name);
        return true;
    }

    // Whether the header or entry in bytes gives the name in name.
    bool givesName(QByteArrayView bytes, Kind kind)
    {
        // Only lines of UTF-8 text are headers and entries.
        const QStringView text = *decode(bytes, other);
        unescapeInto(rawName(text, kind), false, otherName);
        foldInPlace(otherName);
        return viewOf(otherName) == viewOf(name);
    }

private:
    std::optional<QStringView> decode(QByteArrayView bytes, Buffer &out)
    {
        out.resize(bytes.size());
        qsizetype at = 0;
        // Nearly every line is ASCII, which needs no decoder.
        for (; at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80; ++at)
            out[at] = QLatin1Char(bytes[at]);
        if (at < bytes.size()) {
            out.resize(utf8.requiredSpace(bytes.size()));
            utf8.resetState();
            const QChar *end = utf8.appendToBuffer(out.data(), bytes);
            if (utf8.hasError())
                return std::nullopt;
            out.resize(end - out.constData());
        }
        return trimmedText(viewOf(out));
    }
};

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
    qsizetype number = 0;
    const auto refuse = [&](const QString &what) {
        if (error)
            *error = lineError(number, what);
        return std::nullopt;
    };
    if (text.size() > LargestText) {
        if (strict)
            return refuse(QStringLiteral("the text is far larger than any store"));
        return ini;
    }
    ini.m_read = text;
    ini.m_lines.reserve(std::size_t(std::count(text.cbegin(), text.cend(), '\n')) + 1);
    Reader reader;
    // Entries belong to the last good section header; after a header that is not one, they
    // belong nowhere until the next good one, rather than to the section above it.
    quint32 block = None;
    qsizetype from = 0;
    while (from < text.size()) {
        ++number;
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        if (number == 1)
            ini.m_crlf = end > 0 && text.at(end - 1) == '\r';
        const auto at = quint32(ini.m_lines.size());
        Line &line = ini.m_lines.emplace_back();
        line.from = quint32(from);
        line.size = quint32(end - from);
        line.section = block;
        from = end + 1;
        const auto beginBlock = [&](quint32 section, Kind kind) {
            line.section = block = section;
            line.kind = kind;
        };

        const auto decoded = reader.text(ini.bytesOf(line));
        if (!decoded) {
            if (strict)
                return refuse(QStringLiteral("not UTF-8 text"));
            continue;
        }
        const QStringView view = *decoded;
        if (view.isEmpty() || view.startsWith(u';') || view.startsWith(u'#'))
            continue;

        if (view.startsWith(u'[')) {
            if (!view.endsWith(u']')) {
                if (strict)
                    return refuse(QStringLiteral("a section header without its closing ]"));
                beginBlock(None, Kind::BadHeader);
                continue;
            }
            const QStringView raw = Reader::rawName(view, Kind::Header);
            if (!reader.foldName(raw, strict))
                return refuse(QStringLiteral("an escape this text never holds"));
            if (reader.name.isEmpty()) {
                if (strict)
                    return refuse(QStringLiteral("a section without a name"));
                beginBlock(None, Kind::BadHeader);
                continue;
            }
            const quint32 hash = sectionHash(viewOf(reader.name));
            const LineIndex::Slot *known = ini.findSection(viewOf(reader.name), hash, reader);
            if (known && strict)
                return refuse(QStringLiteral("section [%1] a second time").arg(unescaped(raw)));
            if (known) {
                beginBlock(known->line, Kind::Header);
            } else {
                ini.m_sections.insert(hash, at);
                beginBlock(at, Kind::Header);
            }
            continue;
        }

        const qsizetype equals = view.indexOf(u'=');
        if (equals < 0) {
            if (strict)
                return refuse(QStringLiteral("neither a section header nor a key=value entry"));
            continue;
        }
        if (block == None) {
            if (strict)
                return refuse(QStringLiteral("an entry outside any section"));
            continue;
        }
        const QStringView raw = Reader::rawName(view, Kind::Entry);
        // The value is made only when asked; strictly, its escapes are checked now.
        if (strict && !unescapeInto(trimmedText(view.sliced(equals + 1)), true, reader.other))
            return refuse(QStringLiteral("an escape this text never holds"));
        if (!reader.foldName(raw, strict))
            return refuse(QStringLiteral("an escape this text never holds"));
        if (reader.name.isEmpty()) {
            if (strict)
                return refuse(QStringLiteral("an entry without a key"));
            continue;
        }
        const quint32 hash = keyHash(block, viewOf(reader.name));
        const LineIndex::Slot *known = ini.findKey(block, viewOf(reader.name), hash, reader);
        if (known && strict) {
            const QString key = unescaped(raw);
            return refuse(
                QStringLiteral("key %1 a second time in [%2]").arg(key, ini.nameOf(block, reader)));
        }
        if (known)
            ini.m_keys.setLine(known, at);
        else
            ini.m_keys.insert(hash, at);
        line.kind = known ? Kind::EntryAgain : Kind::Entry;
    }
    return ini;
}

QByteArray IniText::toText(const QString &comment) const
{
    qsizetype size = 0;
    for (const Line &line : m_lines)
        size += bytesOf(line).size() + 1;
    bool ownComment = false;
    for (const Line &line : m_lines) {
        if (line.kind == Kind::Header || line.kind == Kind::BadHeader)
            break;
        ownComment = ownComment || !isBlank(bytesOf(line));
    }
    QByteArray out;
    if (!comment.isEmpty() && !ownComment) {
        for (const QString &line : comment.split(u'\n'))
            out += withLineEnd((QLatin1String("# ") + line).toUtf8()) + '\n';
        if (size > 0)
            out += withLineEnd(QByteArray()) + '\n';
    }
    out.reserve(out.size() + size);
    for (const Line &line : m_lines) {
        out += bytesOf(line);
        out += '\n';
    }
    return out;
}

std::optional<QString> IniText::value(const QString &section, const QString &key) const
{
    Reader reader;
    const quint32 s = findSection(section, reader);
    const LineIndex::Slot *entry = s == None ? nullptr : findKey(s, key, reader);
    if (!entry)
        return std::nullopt;
    return valueOf(entry->line, reader);
}

QList<Entry> IniText::entries(const QString &section) const
{
    Reader reader;
    const quint32 s = findSection(section, reader);
    QList<Entry> out;
    if (s == None)
        return out;
    for (quint32 at = 0; at < m_lines.size(); ++at) {
        if (m_lines[at].section != s || m_lines[at].kind != Kind::Entry)
            continue;
        // In the place of the line that first gives the key, with the value of the last.
        const QString key = nameOf(at, reader);
        out.append(Entry{key, valueOf(findKey(s, key, reader)->line, reader)});
    }
    return out;
}

QList<Section> IniText::sections() const
{
    Reader reader;
    QList<Section> out;
    // Where each section is in out, by its first header line: made in one pass, however
    // many sections there are.
    std::vector<qsizetype> where(m_lines.size(), -1);
    for (quint32 at = 0; at < m_lines.size(); ++at) {
        const Line &line = m_lines[at];
        if (line.kind == Kind::Header && line.section == at) {
            where[at] = out.size();
            out.append(Section{nameOf(at, reader), {}});
        } else if (line.kind == Kind::Entry) {
            const QString key = nameOf(at, reader);
            const QString value = valueOf(findKey(line.section, key, reader)->line, reader);
            out[where[line.section]].entries.append(Entry{key, value});
        }
    }
    return out;
}

QStringList IniText::sectionNames() const
{
    Reader reader;
    QStringList out;
    for (quint32 at = 0; at < m_lines.size(); ++at) {
        if (m_lines[at].kind == Kind::Header && m_lines[at].section == at)
            out.append(nameOf(at, reader));
    }
    return out;
}

void IniText::setValue(const QString &section, const QString &key, const QString &value)
{
    Reader reader;
    quint32 s = findSection(section, reader);
    if (s == None) {
        // Below everything else, a blank line above it.
        if (!m_lines.empty() && !isBlank(bytesOf(m_lines.back())))
            m_lines.push_back(made(QByteArray(), Kind::Other, m_lines.back().section));
        s = quint32(m_lines.size());
        m_lines.push_back(
            made('[' + escaped(section, Field::Section).toUtf8() + ']', Kind::Header, s));
        m_sections.insert(sectionHash(folded(section)), s);
    }

    if (const LineIndex::Slot *known = findKey(s, key, reader)) {
        const quint32 last = known->line;
        if (valueOf(last, reader) == value)
            return;
        remake(last, entryText(nameOf(firstEntry(s, last, reader), reader), value));
        return;
    }

    // Below the section's last key, so that it reads back as the last key, and above the
    // comments and blank lines that follow, which belong with what comes next.
    quint32 header = quint32(m_lines.size()) - 1;
    while (m_lines[header].kind != Kind::Header || m_lines[header].section != s)
        --header;
    quint32 at = header + 1;
    while (at < m_lines.size() && m_lines[at].kind != Kind::Header &&
           m_lines[at].kind != Kind::BadHeader)
        ++at;
    while (at > header + 1 && m_lines[at - 1].kind != Kind::Entry &&
           m_lines[at - 1].kind != Kind::EntryAgain)
        --at;
    m_lines.insert(m_lines.begin() + at, made(entryText(key, value), Kind::Entry, s));
    // Lines below it have moved, and the index names lines by where they are.
    if (at + 1 == m_lines.size())
        m_keys.insert(keyHash(s, folded(key)), at);
    else
        rebuildIndex();
}

bool IniText::removeValue(const QString &section, const QString &key)
{
    Reader reader;
    const quint32 s = findSection(section, reader);
    if (s == None || !findKey(s, key, reader))
        return false;
    const QString foldedKey = folded(key);
    reader.name.resize(foldedKey.size());
    std::copy(foldedKey.cbegin(), foldedKey.cend(), reader.name.begin());
    std::erase_if(m_lines, [&](const Line &line) {
        return line.section == s && (line.kind == Kind::Entry || line.kind == Kind::EntryAgain) &&
               reader.givesName(bytesOf(line), Kind::Entry);
    });
    rebuildIndex();
    return true;
}

bool IniText::removeSection(const QString &section)
{
    Reader reader;
    const quint32 s = findSection(section, reader);
    if (s == None)
        return false;
    std::vector<Line> kept;
    kept.reserve(m_lines.size());
    for (const Line &line : m_lines) {
        if (line.section != s) {
            kept.push_back(line);
            continue;
        }
        // What is not the section's own stays, with the block before. A blank line goes along
        // only where the lines kept so far do not end in one, so that sections that come and
        // go leave no growing run of them.
        if (line.kind != Kind::Other)
            continue;
        if (isBlank(bytesOf(line)) && (kept.empty() || isBlank(bytesOf(kept.back()))))
            continue;
        kept.push_back(line);
    }
    m_lines = std::move(kept);
    rebuildIndex();
    return true;
}

QByteArrayView IniText::bytesOf(const Line &line) const
{
    return line.size == None ? QByteArrayView(m_made[line.from])
                             : QByteArrayView(m_read).sliced(line.from, line.size);
}

const LineIndex::Slot *IniText::findSection(QStringView folded, quint32 hash, Reader &reader) const
{
    if (reader.name.constData() != folded.constData()) {
        reader.name.resize(folded.size());
        std::copy(folded.cbegin(), folded.cend(), reader.name.begin());
    }
    return m_sections.find(
        hash, [&](quint32 line) { return reader.givesName(bytesOf(line), Kind::Header); });
}

quint32 IniText::findSection(const QString &section, Reader &reader) const
{
    const QString name = folded(section);
    const LineIndex::Slot *slot = findSection(name, sectionHash(name), reader);
    return slot ? slot->line : None;
}

const LineIndex::Slot *IniText::findKey(quint32 section, QStringView folded, quint32 hash,
                                        Reader &reader) const
{
    if (reader.name.constData() != folded.constData()) {
        reader.name.resize(folded.size());
        std::copy(folded.cbegin(), folded.cend(), reader.name.begin());
    }
    return m_keys.find(hash, [&](quint32 line) {
        return m_lines[line].section == section && reader.givesName(bytesOf(line), Kind::Entry);
    });
}

const LineIndex::Slot *IniText::findKey(quint32 section, const QString &key, Reader &reader) const
{
    const QString name = folded(key);
    return findKey(section, name, keyHash(section, name), reader);
}

QString IniText::nameOf(quint32 line, Reader &reader) const
{
    return unescaped(Reader::rawName(*reader.text(bytesOf(line)), m_lines[line].kind));
}

quint32 IniText::firstEntry(quint32 section, quint32 last, Reader &reader) const
{
    if (m_lines[last].kind == Kind::Entry)
        return last;
    reader.foldName(Reader::rawName(*reader.text(bytesOf(last)), Kind::Entry), false);
    quint32 at = 0;
    while (m_lines[at].section != section || m_lines[at].kind != Kind::Entry ||
           !reader.givesName(bytesOf(at), Kind::Entry))
        ++at;
    return at;
}

QString IniText::valueOf(quint32 line, Reader &reader) const
{
    const QStringView text = *reader.text(bytesOf(line));
    return unescaped(trimmedText(text.sliced(text.indexOf(u'=') + 1)));
}

IniText::Line IniText::made(const QByteArray &bytes, Kind kind, quint32 section)
{
    m_made.append(withLineEnd(bytes));
    Line line;
    line.from = quint32(m_made.size() - 1);
    line.kind = kind;
    line.section = section;
    return line;
}

void IniText::remake(quint32 line, const QByteArray &bytes)
{
    Line &old = m_lines[line];
    if (old.size == None)
        m_made[old.from] = withLineEnd(bytes);
    else
        old = made(bytes, old.kind, old.section);
}

QByteArray IniText::withLineEnd(const QByteArray &bytes) const
{
    return m_crlf ? bytes + '\r' : bytes;
}

void IniText::rebuildIndex()
{
    m_sections.clear();
    m_keys.clear();
    Reader reader;
    quint32 block = None;
    for (quint32 at = 0; at < m_lines.size(); ++at) {
        Line &line = m_lines[at];
        switch (line.kind) {
        case Kind::Other:
            line.section = block;
            break;
        case Kind::BadHeader:
            line.section = block = None;
            break;
        case Kind::Header: {
            reader.foldName(Reader::rawName(*reader.text(bytesOf(line)), line.kind), false);
            const quint32 hash = sectionHash(viewOf(reader.name));
            if (const LineIndex::Slot *known = findSection(viewOf(reader.name), hash, reader)) {
                line.section = block = known->line;
            } else {
                m_sections.insert(hash, at);
                line.section = block = at;
            }
            break;
        }
        case Kind::Entry:
        case Kind::EntryAgain: {
            // An entry follows a good header: whatever removes a section removes its entries.
            line.section = block;
            reader.foldName(Reader::rawName(*reader.text(bytesOf(line)), Kind::Entry), false);
            const quint32 hash = keyHash(block, viewOf(reader.name));
            const LineIndex::Slot *known = findKey(block, viewOf(reader.name), hash, reader);
            if (known)
                m_keys.setLine(known, at);
            else
                m_keys.insert(hash, at);
            line.kind = known ? Kind::EntryAgain : Kind::Entry;
            break;
        }
        }
    }
}

} // namespace ini
