#include "platform/ole/guid.h"

#include "platform/text/hex_digit.h"

#include <cstdio>

namespace {

// Reads count hex digits at position; false when any of them is not a hex digit.
bool readHex(const QString &text, qsizetype position, int count, std::uint64_t *value)
{
    std::uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
        const int digit = hexDigitValue(text[position + i]);
        if (digit < 0)
            return false;
        v = (v << 4) | std::uint64_t(digit);
    }
    *value = v;
    return true;
}

constexpr GUID wellKnown(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3)
{
    // The object layer's standard interfaces all end in C000-000000000046.
    return GUID{data1, data2, data3, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

} // namespace

std::optional<GUID> GUID::fromString(const QString &text)
{
    // Only the one braced form: a looser parser would let two spellings of one class id
    // become two registry entries.
    static constexpr qsizetype length = 38;
    if (text.size() != length || text[0] != u'{' || text[37] != u'}' || text[9] != u'-' ||
        text[14] != u'-' || text[19] != u'-' || text[24] != u'-')
        return std::nullopt;

    std::uint64_t d1, d2, d3, d4high, d4low;
    if (!readHex(text, 1, 8, &d1) || !readHex(text, 10, 4, &d2) || !readHex(text, 15, 4, &d3) ||
        !readHex(text, 20, 4, &d4high) || !readHex(text, 25, 12, &d4low))
        return std::nullopt;

    GUID guid;
    guid.data1 = std::uint32_t(d1);
    guid.data2 = std::uint16_t(d2);
    guid.data3 = std::uint16_t(d3);
    guid.data4[0] = std::uint8_t(d4high >> 8);
    guid.data4[1] = std::uint8_t(d4high);
    for (int i = 0; i < 6; ++i)
        guid.data4[2 + i] = std::uint8_t(d4low >> (8 * (5 - i)));
    return guid;
}

QString GUID::toString() const
{
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  unsigned(data1), unsigned(data2), unsigned(data3), data4[0], data4[1], data4[2],
                  data4[3], data4[4], data4[5], data4[6], data4[7]);
    return QString::fromLatin1(text);
}

const IID IID_IUnknown = wellKnown(0x00000000, 0x0000, 0x0000);
const IID IID_IDispatch = wellKnown(0x00020400, 0x0000, 0x0000);
const IID IID_IClassFactory = wellKnown(0x00000001, 0x0000, 0x0000);
