/*
 * Stores named values in a plain list and moves a control's fields to or from it, with the
 * direction fixed when the PropertyExchange is made.
 */
#include "platform/ole/property_bag.h"

// A name occurs once: writing a, b and then a again replaces the first value and keeps the order
// a, b.
void PropertyBag::write(const QString &name, const Variant &value)
{
    for (auto &entry : m_entries) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    m_entries.emplace_back(name, value);
}

std::optional<Variant> PropertyBag::read(const QString &name) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == name)
            return entry.second;
    }
    return std::nullopt;
}

QStringList PropertyBag::names() const
{
    QStringList names;
    for (const auto &entry : m_entries)
        names << entry.first;
    return names;
}

void PropertyExchange::exchangeVersion(std::uint32_t &version, std::uint32_t current)
{
    if (!m_loading) {
        m_bag.write(QStringLiteral("_Version"), Variant::fromI4(std::int32_t(current)));
        return;
    }
    std::int32_t stored = 0;
    const auto value = m_bag.read(QStringLiteral("_Version"));
    // The version travels as a signed I4 and is cast back, so even one above the signed range
    // returns unchanged. A value that is not a number counts as missing.
    version = value && succeeded(value->toI4(&stored)) ? std::uint32_t(stored) : current;
}

void PropertyExchange::exchange(const QString &name, std::int32_t &value, std::int32_t defaultValue)
{
    if (!m_loading) {
        m_bag.write(name, Variant::fromI4(value));
        return;
    }
    const auto stored = m_bag.read(name);
    // A missing entry is tested first, so an empty optional is not dereferenced.
    if (!stored || failed(stored->toI4(&value)))
        value = defaultValue;
}

void PropertyExchange::exchange(const QString &name, std::int16_t &value, std::int16_t defaultValue)
{
    if (!m_loading) {
        m_bag.write(name, Variant::fromI2(value));
        return;
    }
    const auto stored = m_bag.read(name);
    // A number too large for 16 bits, such as a stored 40000, fails toI2 and gives the default,
    // not a truncated value.
    if (!stored || failed(stored->toI2(&value)))
        value = defaultValue;
}

void PropertyExchange::exchange(const QString &name, QString &value, const QString &defaultValue)
{
    if (!m_loading) {
        m_bag.write(name, Variant::fromText(value));
        return;
    }
    const auto stored = m_bag.read(name);
    // Only text converts to text, so a stored number gives the default.
    if (!stored || failed(stored->toText(&value)))
        value = defaultValue;
}
