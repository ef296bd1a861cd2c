#include "control/module/type_library.h"

#include "control/module/identifiers.h"

namespace {

TypeLibrary build()
{
    using T = Variant::Type;
    TypeLibrary lib{LIBID_TapevineLib,
                    QStringLiteral("TapevineLib"),
                    QStringLiteral("MORLANIX Tapevine Control"),
                    TypeLibMajor,
                    TypeLibMinor,
                    TypeLibLocale,
                    QStringLiteral("stdole32.tlb"),
                    {IID_DTapevine, QStringLiteral("_DTapevine"), {}},
                    {IID_DTapevineEvents, QStringLiteral("_DTapevineEvents"), {}},
                    CLSID_Tapevine,
                    QStringLiteral("Tapevine")};
    lib.dispatch.members = {
        {1, QStringLiteral("FileName"), false, T::Text, false},
        {2, QStringLiteral("Channels"), false, T::I2, false},
        {3, QStringLiteral("Format"), false, T::I2, false},
        {4, QStringLiteral("BitsPerSample"), false, T::I2, false},
        {5, QStringLiteral("BlockAlign"), false, T::I2, false},
        {6, QStringLiteral("SamplesPerSec"), false, T::I4, false},
        {7, QStringLiteral("AvgBytesPerSec"), false, T::I4, false},
        {8, QStringLiteral("BufferSize"), false, T::I4, false},
        {9, QStringLiteral("Recording"), false, T::Bool, true},
        {10, QStringLiteral("RecordStart"), true, T::I2, false},
        {11, QStringLiteral("RecordStop"), true, T::I2, false},
        {-552, QStringLiteral("AboutBox"), true, T::Empty, false},
    };
    return lib;
}

} // namespace

const TypeMember *TypeLibrary::member(const QString &name) const
{
    for (const TypeMember &m : dispatch.members) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    }
    return nullptr;
}

const TypeMember *TypeLibrary::member(DISPID id) const
{
    for (const TypeMember &m : dispatch.members) {
        if (m.id == id)
            return &m;
    }
    return nullptr;
}

const TypeLibrary &tapevineTypeLibrary()
{
    static const TypeLibrary lib = build();
    return lib;
}
