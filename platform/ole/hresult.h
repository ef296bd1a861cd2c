#pragma once

#include <cstdint>

// Result codes of the object layer: the high bit says failure, bits 16-26 the facility,
// the low 16 bits the code within it.
using HRESULT = std::int32_t;

constexpr HRESULT makeHresult(std::uint32_t bits)
{
    return static_cast<HRESULT>(bits);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = makeHresult(0x80004002);
constexpr HRESULT E_POINTER = makeHresult(0x80004003);
constexpr HRESULT E_FAIL = makeHresult(0x80004005);
constexpr HRESULT E_ACCESSDENIED = makeHresult(0x80070005);
constexpr HRESULT CLASS_E_NOAGGREGATION = makeHresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = makeHresult(0x80040111);
constexpr HRESULT SELFREG_E_TYPELIB = makeHresult(0x80040200);
constexpr HRESULT SELFREG_E_CLASS = makeHresult(0x80040201);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = makeHresult(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = makeHresult(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = makeHresult(0x80020006);
constexpr HRESULT DISP_E_EXCEPTION = makeHresult(0x80020009);
constexpr HRESULT DISP_E_OVERFLOW = makeHresult(0x8002000A);
constexpr HRESULT DISP_E_BADPARAMCOUNT = makeHresult(0x8002000E);

// The control's standard error for a put of a read-only property.
constexpr HRESULT CTL_E_SETNOTSUPPORTED = makeHresult(0x800A017F);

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
