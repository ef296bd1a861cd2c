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

    // Conversions as automation makes them. Between the integer kinds and Boolean: true is -1,
    // any nonzero number is true. Text is read as a number (spaces around it allowed, a
    // fraction rounded half to even), or for a Boolean also as "True" or "False" in any case;
    // a number becomes its digits, a Boolean "-1" or "0". A value beyond the type is an
    // overflow (DISP_E_OVERFLOW), one that is no number a type mismatch (DISP_E_TYPEMISMATCH);
    // a failed conversion leaves the output as it was.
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
