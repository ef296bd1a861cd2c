#pragma once

#include "platform/ole/unknown.h"
#include "platform/ole/variant.h"

#include <QString>

#include <vector>

// The type library TapevineLib, compiled into the module: the interfaces and the coclass as a
// container learns them, by name and dispatch identifier.
struct TypeMember
{
    DISPID id;
    QString name;
    bool method;        // a method, else a property
    Variant::Type type; // a property's type or a method's result (Empty for none)
    bool readOnly;
    // A property's value in a new or reset control; Empty for methods and read-only properties.
    Variant defaultValue = {};
};

struct TypeInterface
{
    IID iid;
    QString name;
    std::vector<TypeMember> members;
};

struct TypeLibrary
{
    GUID libId;
    QString name;
    QString description;
    std::uint16_t major;
    std::uint16_t minor;
    std::uint32_t locale;
    QString imports; // the standard automation library the base types come from
    TypeInterface dispatch;
    TypeInterface events;
    CLSID coclass;
    QString coclassName;

    // The member of the dispatch interface with this name, in any case, or none.
    const TypeMember *member(const QString &name) const;
    const TypeMember *member(DISPID id) const;
};

const TypeLibrary &tapevineTypeLibrary();
