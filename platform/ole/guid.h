#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// A 128-bit class, interface or library identifier, written {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
struct GUID
{
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // Parses the braced form (hex digits in either case); nullopt for anything else.
    static std::optional<GUID> fromString(const QString &text);
    // The braced form in upper case.
    QString toString() const;

    friend bool operator==(const GUID &, const GUID &) = default;
    friend auto operator<=>(const GUID &, const GUID &) = default;
};

using CLSID = GUID;
using IID = GUID;

// The interfaces every object layer knows by these well-known identifiers.
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IClassFactory;
