#include "platform/ole/variant.h"

#include "platform/ole/decimal_text.h"

#include <limits>
#include <optional>

// Empty converts to nothing. Automation would read it as 0, "" or false, but here an Empty
// argument only ever comes from a container that forgot to pass a value, and a type mismatch
// says so where a silent zero would record with the wrong settings.

Variant Variant::fromI2(std::int16_t v)
{
    Variant variant;
    variant.m_type = Type::I2;
    variant.m_integer = v;
    return variant;
}

Variant Variant::fromI4(std::int32_t v)
{
    Variant variant;
    variant.m_type = Type::I4;
    variant.m_integer = v;
    return variant;
}

Variant Variant::fromBool(bool v)
{
    Variant variant;
    variant.m_type = Type::Bool;
    variant.m_integer = v ? -1 : 0;
    return variant;
}

Variant Variant::fromText(const QString &v)
{
    Variant variant;
    variant.m_type = Type::Text;
    variant.m_text = v;
    return variant;
}

namespace {

// A value of one of the integer kinds (Boolean counting as -1 or 0) or of text, read as a whole
// number within [min, max]: out of range is an overflow, text that is no number a mismatch.
HRESULT wholeNumber(Variant::Type type, std::int32_t integer, const QString &text, std::int32_t min,
                    std::int32_t max, std::int32_t *out)
{
    switch (type) {
    case Variant::Type::I2:
    case Variant::Type::I4:
    case Variant::Type::Bool:
        if (integer < min || integer > max)
            return DISP_E_OVERFLOW;
        *out = integer;
        return S_OK;
    case Variant::Type::Text:
        if (const std::optional<ole::DecimalText> number = ole::readDecimalText(text))
            return ole::roundToWhole(*number, min, max, out);
        return DISP_E_TYPEMISMATCH;
    case Variant::Type::Empty:
        break;
    }
    return DISP_E_TYPEMISMATCH;
}

} // namespace

HRESULT Variant::toI2(std::int16_t *out) const
{
    if (!out)
        return E_POINTER;
    std::int32_t value = 0;
    const HRESULT hr =
        wholeNumber(m_type, m_integer, m_text, std::numeric_limits<std::int16_t>::min(),
                    std::numeric_limits<std::int16_t>::max(), &value);
    if (succeeded(hr))
        *out = std::int16_t(value);
    return hr;
}

HRESULT Variant::toI4(std::int32_t *out) const
{
    if (!out)
        return E_POINTER;
    return wholeNumber(m_type, m_integer, m_text, std::numeric_limits<std::int32_t>::min(),
                       std::numeric_limits<std::int32_t>::max(), out);
}

// Text names a Boolean in either case, or is a number, true unless it is zero; a fraction of
// any size counts, as it does for a number that is not whole.
HRESULT Variant::toBool(bool *out) const
{
    if (!out)
        return E_POINTER;
    switch (m_type) {
    case Type::I2:
    case Type::I4:
    case Type::Bool:
        *out = m_integer != 0;
        return S_OK;
    case Type::Text: {
        const QString word = m_text.trimmed();
        if (word.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
            *out = true;
            return S_OK;
        }
        if (word.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
            *out = false;
            return S_OK;
        }
        const std::optional<ole::DecimalText> number = ole::readDecimalText(word);
        if (!number)
            return DISP_E_TYPEMISMATCH;
        *out = !number->isZero();
        return S_OK;
    }
    case Type::Empty:
        break;
    }
    return DISP_E_TYPEMISMATCH;
}

// A number as its decimal digits; a Boolean as the number it stands for, -1 or 0, which is
// what automation gives unless asked for the words.
HRESULT Variant::toText(QString *out) const
{
    if (!out)
        return E_POINTER;
    switch (m_type) {
    case Type::Text:
        *out = m_text;
        return S_OK;
    case Type::I2:
    case Type::I4:
    case Type::Bool:
        *out = QString::number(m_integer);
        return S_OK;
    case Type::Empty:
        break;
    }
    return DISP_E_TYPEMISMATCH;
}
