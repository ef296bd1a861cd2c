// Texts of every shape a store of up to MaximumStoreSize bytes can take, read in a process short
// of address space: whatever the shape, reading costs memory in proportion to the text, so a
// hostile store cannot make the program fail at start for want of memory.
#include "platform/ini/ini_text.h"
#include "platform/ini/store_file.h"
#include "tests/control/child_process.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using ini::IniText;

QByteArray numbered(const char *prefix, int i, int width)
{
    return QByteArray(prefix) + QByteArray::number(i).rightJustified(width, '0');
}

// 66,669 sections of one short entry each, just under the store's limit.
QByteArray manySmallSections()
{
    QByteArray text;
    for (int i = 0; i < 66669; ++i)
        text += '[' + numbered("S", i, 7) + "]\nk=v\n";
    return text;
}

QByteArray oneLargeSection()
{
    QByteArray text = "[S]\n";
    for (int i = 0; i < 90000; ++i)
        text += numbered("K", i, 6) + "=v\n";
    return text;
}

QByteArray oneLongLine()
{
    return "[S]\nk=" + QByteArray(ini::MaximumStoreSize - 10, 'v') + '\n';
}

QByteArray manyKeysInManySections()
{
    QByteArray text;
    for (int s = 0; s < 1000; ++s) {
        text += '[' + numbered("S", s, 4) + "]\n";
        for (int k = 0; k < 60; ++k)
            text += numbered("Key", k, 2) + "=value\n";
    }
    return text;
}

QByteArray blankLines()
{
    return "[S]\nk=v\n" + QByteArray(ini::MaximumStoreSize - 8, '\n');
}

// Headers without their closing bracket: each begins lines that belong to no section.
QByteArray brokenHeaders()
{
    QByteArray text = "[S]\nk=v\n";
    while (text.size() < ini::MaximumStoreSize - 3)
        text += "[x\n";
    return text;
}

struct Shape
{
    const char *what;
    std::function<QByteArray()> text;
    qsizetype sections;
    QString lastSection; // where the last entry read lies, with its key and value
    QString lastKey;
    QString lastValue;
    bool strict; // whether the text is what the writer makes, so reads strictly too
};

void PrintTo(const Shape &shape, std::ostream *out)
{
    *out << shape.what;
}

// What a child reports through its exit code.
enum ChildResult { Read = 0, WrongContent = 1, OutOfMemory = 2, NoLimit = 10 };

// Room for a few copies of the largest text and what reading it makes, and far too little for
// anything that grows faster than the text.
constexpr std::uint64_t HeadroomBytes = 200 << 20;

bool readsAsWritten(const IniText &ini, const QByteArray &text, const Shape &shape)
{
    if (ini.sections().size() != shape.sections || ini.toText() != text)
        return false;
    if (shape.sections == 0)
        return true;
    const ini::Section last = ini.sections().last();
    return last.name == shape.lastSection && !last.entries.isEmpty() &&
           last.entries.last() == ini::Entry{shape.lastKey, shape.lastValue} &&
           ini.value(shape.lastSection, shape.lastKey) == shape.lastValue;
}

int readShortOfAddressSpace(const QByteArray &text, const Shape &shape)
{
    const std::uint64_t inUse = addressSpaceInUse();
    const rlimit limit{rlim_t(inUse + HeadroomBytes), rlim_t(inUse + HeadroomBytes)};
    if (inUse == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        return NoLimit;
    try {
        if (!readsAsWritten(IniText::parse(text), text, shape))
            return WrongContent;
        if (shape.strict) {
            QString error;
            const auto strict = IniText::parseStrict(text, &error);
            if (!strict || !readsAsWritten(*strict, text, shape))
                return WrongContent;
        }
        return Read;
    } catch (const std::bad_alloc &) {
        return OutOfMemory;
    }
}

class IniTextShape : public ::testing::TestWithParam<Shape>
{
};

TEST_P(IniTextShape, ReadsIntoItsContentInLittleAddressSpace)
{
    const QByteArray text = GetParam().text();
    ASSERT_LE(text.size(), ini::MaximumStoreSize);
    EXPECT_EQ(exitCodeOfChild([&] { return readShortOfAddressSpace(text, GetParam()); }), Read);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, IniTextShape,
    ::testing::Values(Shape{"many_small_sections", manySmallSections, 66669,
                            QStringLiteral("S0066668"), QStringLiteral("k"), QStringLiteral("v"),
                            true},
                      Shape{"one_large_section", oneLargeSection, 1, QStringLiteral("S"),
                            QStringLiteral("K089999"), QStringLiteral("v"), true},
                      Shape{"one_long_line", oneLongLine, 1, QStringLiteral("S"),
                            QStringLiteral("k"), QString(ini::MaximumStoreSize - 10, u'v'), true},
                      Shape{"many_keys_in_many_sections", manyKeysInManySections, 1000,
                            QStringLiteral("S0999"), QStringLiteral("Key59"),
                            QStringLiteral("value"), true},
                      Shape{"blank_lines", blankLines, 1, QStringLiteral("S"), QStringLiteral("k"),
                            QStringLiteral("v"), true},
                      Shape{"broken_headers", brokenHeaders, 1, QStringLiteral("S"),
                            QStringLiteral("k"), QStringLiteral("v"), false}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
