#pragma once

#include "platform/ole/guid.h"

#include <QString>

#include <cstdint>

// The identifiers that tie the recorder's module, its type library and its registration
// together.
extern const CLSID CLSID_Tapevine;         // the control, coclass Tapevine
extern const IID IID_DTapevine;            // its dispatch interface _DTapevine
extern const IID IID_DTapevineEvents;      // its (empty) event interface
extern const GUID LIBID_TapevineLib;       // the type library
extern const CLSID CLSID_TapevinePropPage; // the property page

constexpr std::uint16_t TypeLibMajor = 1;
constexpr std::uint16_t TypeLibMinor = 0;
constexpr std::uint32_t TypeLibLocale = 0x0409;

inline const QString TapevineProgId = QStringLiteral("MORLANIX.Tapevine");
// The page's factory carries this ProgID; it is not written to the registry.
inline const QString TapevinePropPageProgId = QStringLiteral("TAPEVINE.TapevinePropPage.1");

// The control's status bits: invisible at run time, shown only in design mode.
constexpr std::uint32_t TapevineMiscStatus = 0x00020591;
