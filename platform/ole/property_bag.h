#pragma once

#include "platform/ole/variant.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// A control's saved properties: named, typed values in the order they were first written.
class PropertyBag
{
public:
    void write(const QString &name, const Variant &value);
    std::optional<Variant> read(const QString &name) const;
    QStringList names() const;
    bool isEmpty() const { return m_entries.empty(); }

private:
    std::vector<std::pair<QString, Variant>> m_entries;
};

// Saving, loading or resetting a control's properties, one exchange call per property: saving
// writes the field, loading reads it, taking the default for a value that is missing or of a
// kind that does not convert.
class PropertyExchange
{
public:
    PropertyExchange(PropertyBag &bag, bool loading) : m_bag(bag), m_loading(loading) {}

    bool isLoading() const { return m_loading; }

    // The property-set version: saving writes current; loading keeps what was stored, or
    // current when nothing was.
    void exchangeVersion(std::uint32_t &version, std::uint32_t current);
    void exchange(const QString &name, std::int32_t &value, std::int32_t defaultValue);
    void exchange(const QString &name, std::int16_t &value, std::int16_t defaultValue);
    void exchange(const QString &name, QString &value, const QString &defaultValue);

private:
    PropertyBag &m_bag;
    bool m_loading;
};
