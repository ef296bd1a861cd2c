#pragma once

#include "platform/ole/guid.h"
#include "platform/ole/hresult.h"
#include "platform/ole/unknown.h"

// What the test module serves, known to it and to the tests that drive it: one class, a
// counter, with a read-write and a read-only property and two methods, one of which raises.
namespace testmodule {

inline constexpr CLSID counterClass{
    0x6E1D3C52, 0x8A4F, 0x4B0E, {0x9C, 0x3D, 0x2F, 0x1A, 0x5B, 0x7C, 0x9E, 0x01}};
inline constexpr GUID typeLibrary{
    0x6E1D3C52, 0x8A4F, 0x4B0E, {0x9C, 0x3D, 0x2F, 0x1A, 0x5B, 0x7C, 0x9E, 0x02}};
inline constexpr std::uint16_t typeLibraryMajor = 1;
inline constexpr std::uint16_t typeLibraryMinor = 2;
inline constexpr char progId[] = "OndavoxTest.Counter.1";
inline constexpr char typeName[] = "Ondavox test counter";
inline constexpr char typeLibraryDescription[] = "Ondavox test counter library";
inline constexpr int toolboxBitmap = 7;
inline constexpr std::uint32_t statusBits = 0x00020191;

inline constexpr DISPID valueMember = 1; // I4, read-write
inline constexpr DISPID nameMember = 2;  // text, read-only
inline constexpr DISPID addMember = 3;   // Add(I4 n): adds n to Value and returns the sum
inline constexpr DISPID failMember = 4;  // Fail(): raises failCode with failText

inline constexpr HRESULT failCode = controlError(31001);
inline constexpr char failText[] = "The counter refuses.";
inline constexpr char counterName[] = "Counter";

} // namespace testmodule
