#include "platform/ole/variant.h"

#include <limits>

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

HRESULT Variant::toI2(std::int16_t *out) const
{
    if (!out)
        return E_POINTER;
    if (m_type != Type::I2 && m_type != Type::I4 && m_type != Type::Bool)
        return DISP_E_TYPEMISMATCH;
    if (m_integer < std::numeric_limits<std::int16_t>::min() ||
        m_integer > std::numeric_limits<std::int16_t>::max())
        return DISP_E_TYPEMISMATCH;
    *out = std::int16_t(m_integer);
    return S_OK;
}

HRESULT Variant::toI4(std::int32_t *out) const
{
    if (!out)
        return E_POINTER;
    if (m_type != Type::I2 && m_type != Type::I4 && m_type != Type::Bool)
        return DISP_E_TYPEMISMATCH;
    *out = m_integer;
    return S_OK;
}

HRESULT Variant::toBool(bool *out) const
{
    if (!out)
        return E_POINTER;
    if (m_type != Type::I2 && m_type != Type::I4 && m_type != Type::Bool)
        return DISP_E_TYPEMISMATCH;
    *out = m_integer != 0;
    return S_OK;
}

HRESULT Variant::toText(QString *out) const
{
    if (!out)
        return E_POINTER;
    if (m_type != Type::Text)
        return DISP_E_TYPEMISMATCH;
    *out = m_text;
    return S_OK;
}
