#pragma once

#include "platform/ole/hresult.h"

#include <QString>

#include <cstdint>

// An automation value of the kinds the recorder's interface uses.
class Variant
{
public:
    enum class Type { Empty, I2, I4, Bool, Text };

    Variant() = default;
    static Variant fromI2(std::int16_t v);
    static Variant fromI4(std::int32_t v);
    static Variant fromBool(bool v);
    static Variant fromText(const QString &v);

    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Type::Empty; }

    // Conversions as automation makes them: between the integer kinds and Boolean (true is
    // -1, any nonzero integer is true), a value out of range or of another kind is a type
    // mismatch (DISP_E_TYPEMISMATCH).
    HRESULT toI2(std::int16_t *out) const;
    HRESULT toI4(std::int32_t *out) const;
    HRESULT toBool(bool *out) const;
    HRESULT toText(QString *out) const;

    friend bool operator==(const Variant &, const Variant &) = default;

private:
    Type m_type = Type::Empty;
    std::int32_t m_integer = 0; // I2, I4, and Bool as 0 or -1
    QString m_text;
};
