#pragma once

#include <cstdint>

// Result codes of the object layer: the high bit says failure, bits 16-26 the facility,
// the low 16 bits the code within it.
using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

constexpr bool failed(HRESULT hr)
{
    return hr < 0;
}
constexpr bool succeeded(HRESULT hr)
{
    return hr >= 0;
}

// A control error N: severity error, facility control, code N.
constexpr HRESULT controlError(std::uint16_t n)
{
    return static_cast<HRESULT>(0x800A0000u | n);
}
