/*
 * Builds the table that describes the control's automation interface and finds members in it by
 * name or identifier. The table is made once, at the first call of tapevineTypeLibrary, and stays
 * constant, so pointers to its rows remain valid while the module runs. The control's dispatch
 * code takes from a row whether the member is a method, whether it may be put, which type a put
 * value is converted to and which default goes with a saved property. Changing a row therefore
 * changes how calls behave.
 */
#include "control/module/type_library.h"

#include "control/module/identifiers.h"
#include "interface/tapevine_dispatch.h"

namespace {

TypeLibrary build()
{
    using T = Variant::Type;
    // The member list of the dispatch interface starts empty and is filled below; the event
    // interface's list stays empty.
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
    // The defaults describe 11025 Hz, 8-bit, two-channel PCM with 1024-byte buffers.
    lib.dispatch.members = {
        {DTapevine::FileName, QStringLiteral("FileName"), false, T::Text, false,
         Variant::fromText(QString())},
        {DTapevine::Channels, QStringLiteral("Channels"), false, T::I2, false, Variant::fromI2(2)},
        {DTapevine::Format, QStringLiteral("Format"), false, T::I2, false, Variant::fromI2(1)},
        {DTapevine::BitsPerSample, QStringLiteral("BitsPerSample"), false, T::I2, false,
         Variant::fromI2(8)},
        {DTapevine::BlockAlign, QStringLiteral("BlockAlign"), false, T::I2, false,
         Variant::fromI2(2)},
        {DTapevine::SamplesPerSec, QStringLiteral("SamplesPerSec"), false, T::I4, false,
         Variant::fromI4(11025)},
        {DTapevine::AvgBytesPerSec, QStringLiteral("AvgBytesPerSec"), false, T::I4, false,
         Variant::fromI4(22050)},
        {DTapevine::BufferSize, QStringLiteral("BufferSize"), false, T::I4, false,
         Variant::fromI4(1024)},
        {DTapevine::Recording, QStringLiteral("Recording"), false, T::Bool, true},
        {DTapevine::RecordStart, QStringLiteral("RecordStart"), true, T::I2, false},
        {DTapevine::RecordStop, QStringLiteral("RecordStop"), true, T::I2, false},
        {DTapevine::InputPeak, QStringLiteral("InputPeak"), false, T::I2, true},
        {DTapevine::InputLost, QStringLiteral("InputLost"), false, T::Bool, true},
        {DTapevine::InputMissingMs, QStringLiteral("InputMissingMs"), false, T::I4, true},
        {DTapevine::DiskFull, QStringLiteral("DiskFull"), false, T::Bool, true},
        {DTapevine::InputDevice, QStringLiteral("InputDevice"), false, T::Text, false,
         Variant::fromText(QString())},
        {DTapevine::InputOpen, QStringLiteral("InputOpen"), false, T::Bool, false,
         Variant::fromBool(false)},
        {DTapevine::PreRollMs, QStringLiteral("PreRollMs"), false, T::I4, false,
         Variant::fromI4(0)},
        {DTapevine::AboutBox, QStringLiteral("AboutBox"), true, T::Empty, false},
    };
    return lib;
}

} // namespace

// Names that differ only in case would count as the same, and the first row would win.
const TypeMember *TypeLibrary::member(const QString &name) const
{
    for (const TypeMember &m : dispatch.members) {
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    }
    return nullptr;
}

// Null when no row has the identifier: invokeMember turns that into DISP_E_MEMBERNOTFOUND, while
// exchangeProperties relies on finding its rows.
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
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static const TypeLibrary lib = build();
    return lib;
}
