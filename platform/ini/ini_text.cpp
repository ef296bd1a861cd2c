#include "platform/ini/ini_text.h"

#include "platform/text/hex_digit.h"

#include <QStringDecoder>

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

// Leniently, an escape the writer never makes is kept as it stands, backslash and all, so a
// hand-written path such as C:\Calls reads back as written; strictly it makes the text
// unreadable (nullopt).
std::optional<QString> unescaped(QStringView text, bool strict)
{
    // Most names and values hold no escape at all.
    if (!text.contains(u'\\'))
        return text.toString();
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
    qsizetype block = 0;
    qsizetype number = 0;
    const auto refuse = [&](const QString &what) {
        if (error)
            *error = lineError(number, what);
        return std::nullopt;
    };
    ini.m_read = text;
    // Decoded at once, which is the common case and the fast one; a text with something that
    // is not UTF-8 is decoded line by line, so that only those lines are passed over. A line
    // feed is one character of both, so the lines of the two stay side by side.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString whole = utf8(text);
    const bool wholeIsUtf8 = !utf8.hasError();
    qsizetype from = 0;      // in text
    qsizetype wholeFrom = 0; // in whole
    while (from < text.size()) {
        ++number;
        qsizetype end = text.indexOf('\n', from);
        if (end < 0)
            end = text.size();
        const Line read{from, end - from, -1};
        from = end + 1;
        if (number == 1)
            ini.m_crlf = end > 0 && text.at(end - 1) == '\r';
        const auto keep = [&](qsizetype entry) {
            Line line = read;
            line.entry = entry;
            ini.m_blocks[block].lines.append(line);
        };
        const auto beginBlock = [&](qsizetype section) {
            ini.m_blocks.append(Block{section, {read}});
            block = ini.m_blocks.size() - 1;
        };
        QString decoded;
        QStringView view;
        if (wholeIsUtf8) {
            qsizetype wholeEnd = whole.indexOf(u'\n', wholeFrom);
            if (wholeEnd < 0)
                wholeEnd = whole.size();
            view = QStringView(whole).sliced(wholeFrom, wholeEnd - wholeFrom);
            wholeFrom = wholeEnd + 1;
        } else {
            utf8.resetState();
            decoded = utf8(QByteArrayView(text).sliced(read.from, read.size));
            if (utf8.hasError()) {
                if (strict)
                    return refuse(QStringLiteral("not UTF-8 text"));
                keep(-1);
                continue;
            }
            view = decoded;
        }
        const QStringView line = trimmedText(view);
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) {
            keep(-1);
            continue;
        }

        if (line.startsWith(u'[')) {
            if (!line.endsWith(u']')) {
                if (strict)
                    return refuse(QStringLiteral("a section header without its closing ]"));
                beginBlock(-1);
                continue;
            }
            const auto name = unescaped(trimmedText(line.sliced(1, line.size() - 2)), strict);
            if (!name)
                return refuse(QStringLiteral("an escape this text never holds"));
            if (name->isEmpty()) {
                if (strict)
                    return refuse(QStringLiteral("a section without a name"));
                beginBlock(-1);
                continue;
            }
            qsizetype section = ini.findSection(*name);
            if (section >= 0 && strict)
                return refuse(QStringLiteral("section [%1] a second time").arg(*name));
            beginBlock(section);
            if (section < 0) {
                section = ini.addSection(*name, block);
                ini.m_blocks[block].section = section;
            } else
                ini.m_lastBlock[section] = block;
            continue;
        }

        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            if (strict)
                return refuse(QStringLiteral("neither a section header nor a key=value entry"));
            keep(-1);
            continue;
        }
        const qsizetype section = ini.m_blocks[block].section;
        if (section < 0) {
            if (strict)
                return refuse(QStringLiteral("an entry outside any section"));
            keep(-1);
            continue;
        }
        const auto key = unescaped(trimmedText(line.first(equals)), strict);
        const auto value = unescaped(trimmedText(line.sliced(equals + 1)), strict);
        if (!key || !value)
            return refuse(QStringLiteral("an escape this text never holds"));
        if (key->isEmpty()) {
            if (strict)
                return refuse(QStringLiteral("an entry without a key"));
            keep(-1);
            continue;
        }
        const Place place{block, ini.m_blocks[block].lines.size()};
        const QString foldedKey = folded(*key);
        const auto known = ini.m_keys.find(KeyName{section, foldedKey});
        if (known != ini.m_keys.end() && strict)
            return refuse(QStringLiteral("key %1 a second time in [%2]")
                              .arg(*key, ini.m_sections[section].name));
        qsizetype entry = -1;
        if (known != ini.m_keys.end()) {
            entry = known->entry;
            ini.m_sections[section].entries[entry].value = *value;
            known->place = place;
        } else {
            entry = ini.addEntry(section, Entry{*key, *value}, place, foldedKey);
        }
        keep(entry);
    }
    return ini;
}

QByteArray IniText::toText(const QString &comment) const
{
    qsizetype size = 0;
    for (const Block &block : m_blocks) {
        for (const Line &line : block.lines)
            size += bytesOf(line).size() + 1;
    }
    const bool ownComment =
        std::any_of(m_blocks.first().lines.cbegin(), m_blocks.first().lines.cend(),
                    [this](const Line &line) { return !isBlank(bytesOf(line)); });
    QByteArray out;
    if (!comment.isEmpty() && !ownComment) {
        for (const QString &line : comment.split(u'\n'))
            out += withLineEnd((QLatin1String("# ") + line).toUtf8()) + '\n';
        if (size > 0)
            out += withLineEnd(QByteArray()) + '\n';
    }
    out.reserve(out.size() + size);
    for (const Block &block : m_blocks) {
        for (const Line &line : block.lines) {
            out += bytesOf(line);
            out += '\n';
        }
    }
    return out;
}

std::optional<QString> IniText::value(const QString &section, const QString &key) const
{
    const qsizetype s = findSection(section);
    const qsizetype e = s < 0 ? -1 : findEntry(s, key);
    if (e < 0)
        return std::nullopt;
    return m_sections[s].entries[e].value;
}

QList<Entry> IniText::entries(const QString &section) const
{
    const qsizetype s = findSection(section);
    return s < 0 ? QList<Entry>() : m_sections[s].entries;
}

void IniText::setValue(const QString &section, const QString &key, const QString &value)
{
    qsizetype s = findSection(section);
    if (s < 0) {
        // Below everything else, a blank line above it.
        QList<Line> &last = m_blocks.last().lines;
        if (!last.isEmpty() && !isBlank(bytesOf(last.last())))
            last.append(made(QByteArray(), -1));
        const QByteArray header = '[' + escaped(section, Field::Section).toUtf8() + ']';
        m_blocks.append(Block{-1, {made(header, -1)}});
        s = addSection(section, m_blocks.size() - 1);
        m_blocks.last().section = s;
    }

    const QString foldedKey = folded(key);
    const auto known = m_keys.constFind(KeyName{s, foldedKey});
    if (known != m_keys.cend()) {
        const qsizetype e = known->entry;
        Entry &entry = m_sections[s].entries[e];
        if (entry.value == value)
            return;
        entry.value = value;
        const Place place = known->place;
        remake(m_blocks[place.block].lines[place.line], entryText(entry.key, value), e);
        return;
    }

    // Below the section's last key, so that it reads back as the last key, and above the
    // comments and blank lines that follow, which belong with what comes next. Only lines
    // that are no entry lie below it, so no entry's place moves.
    const qsizetype b = m_lastBlock[s];
    QList<Line> &lines = m_blocks[b].lines;
    qsizetype at = lines.size();
    while (at > 1 && lines[at - 1].entry < 0)
        --at;
    const qsizetype added = addEntry(s, Entry{key, value}, Place{b, at}, foldedKey);
    lines.insert(at, made(entryText(key, value), added));
}

bool IniText::removeValue(const QString &section, const QString &key)
{
    const qsizetype s = findSection(section);
    const qsizetype e = s < 0 ? -1 : findEntry(s, key);
    if (e < 0)
        return false;
    for (Block &block : m_blocks) {
        if (block.section != s)
            continue;
        block.lines.removeIf([e](const Line &line) { return line.entry == e; });
        for (Line &line : block.lines) {
            if (line.entry > e)
                --line.entry;
        }
    }
    m_sections[s].entries.removeAt(e);
    rebuildIndex();
    return true;
}

bool IniText::removeSection(const QString &section)
{
    const qsizetype s = findSection(section);
    if (s < 0)
        return false;
    QList<Block> kept;
    for (Block &block : m_blocks) {
        if (block.section != s) {
            if (block.section > s)
                --block.section;
            kept.append(std::move(block));
            continue;
        }
        // Block 0 belongs to no section, so there is always a block before. A blank line
        // goes along only where the lines moved so far do not end in one, so that sections
        // that come and go leave no growing run of them.
        for (qsizetype i = 1; i < block.lines.size(); ++i) {
            const Line &line = block.lines[i];
            QList<Line> &before = kept.last().lines;
            if (line.entry >= 0)
                continue;
            if (isBlank(bytesOf(line)) && (before.isEmpty() || isBlank(bytesOf(before.last()))))
                continue;
            before.append(line);
        }
    }
    m_blocks = std::move(kept);
    m_sections.removeAt(s);
    rebuildIndex();
    return true;
}

qsizetype IniText::findSection(const QString &section) const
{
    return m_sectionIndex.value(folded(section), -1);
}

qsizetype IniText::findEntry(qsizetype section, const QString &key) const
{
    return m_keys.value(KeyName{section, folded(key)}).entry;
}

qsizetype IniText::addSection(const QString &name, qsizetype block)
{
    m_sections.append(Section{name, {}});
    m_lastBlock.append(block);
    m_sectionIndex.insert(folded(name), m_sections.size() - 1);
    return m_sections.size() - 1;
}

qsizetype IniText::addEntry(qsizetype section, const Entry &entry, Place place,
                            const QString &foldedKey)
{
    QList<Entry> &entries = m_sections[section].entries;
    entries.append(entry);
    m_keys.insert(KeyName{section, foldedKey}, KeySlot{entries.size() - 1, place});
    return entries.size() - 1;
}

IniText::Line IniText::made(const QByteArray &bytes, qsizetype entry)
{
    m_made.append(withLineEnd(bytes));
    return Line{m_made.size() - 1, -1, entry};
}

void IniText::remake(Line &line, const QByteArray &bytes, qsizetype entry)
{
    if (line.size < 0) {
        m_made[line.from] = withLineEnd(bytes);
        line.entry = entry;
    } else {
        line = made(bytes, entry);
    }
}

QByteArray IniText::withLineEnd(const QByteArray &bytes) const
{
    return m_crlf ? bytes + '\r' : bytes;
}

QByteArrayView IniText::bytesOf(const Line &line) const
{
    return line.size < 0 ? QByteArrayView(m_made[line.from])
                         : QByteArrayView(m_read).sliced(line.from, line.size);
}

void IniText::rebuildIndex()
{
    m_sectionIndex.clear();
    m_keys.clear();
    m_lastBlock = QList<qsizetype>(m_sections.size(), 0);
    for (qsizetype s = 0; s < m_sections.size(); ++s)
        m_sectionIndex.insert(folded(m_sections[s].name), s);
    // Every entry is given by a line of its section's blocks, the last of which decides.
    for (qsizetype b = 0; b < m_blocks.size(); ++b) {
        const Block &block = m_blocks[b];
        if (block.section < 0)
            continue;
        m_lastBlock[block.section] = b;
        const QList<Entry> &entries = m_sections[block.section].entries;
        for (qsizetype l = 0; l < block.lines.size(); ++l) {
            const qsizetype e = block.lines[l].entry;
            if (e >= 0)
                m_keys.insert(KeyName{block.section, folded(entries[e].key)},
                              KeySlot{e, Place{b, l}});
        }
    }
}

} // namespace ini
