// CTapevineCtrl, the automation part: members by name and dispatch identifier, Invoke, the
// property change rules and the saved properties.
#include "control/control_error.h"
#include "control/module/type_library.h"
#include "control/tapevine_ctrl.h"
#include "interface/tapevine_dispatch.h"

#include <algorithm>
#include <new>

namespace {

// An integer property written into a 16-bit field keeps its low 16 bits, as the field does.
std::int16_t low16(std::int32_t v)
{
    // 16 bits times 32767 channels over 8 is 65534, which is stored as -2.
    return std::int16_t(std::uint16_t(std::uint32_t(v) & 0xFFFFu));
}

// A product of 32-bit fields wraps as 32-bit arithmetic does, instead of overflowing.
std::int32_t times(std::int32_t a, std::int32_t b)
{
    // The product is formed in 64 bits, where two 32-bit factors cannot overflow, and then cut:
    // 2000000000 times 2 becomes -294967296.
    return std::int32_t(std::uint32_t(std::int64_t(a) * std::int64_t(b)));
}

// A type library default as the field's type.
void takeDefault(const Variant &v, std::int16_t *out)
{
    v.toI2(out);
}
void takeDefault(const Variant &v, std::int32_t *out)
{
    v.toI4(out);
}
void takeDefault(const Variant &v, QString *out)
{
    v.toText(out);
}

} // namespace

HRESULT CTapevineCtrl::GetIDOfName(const QString &name, DISPID *member)
{
    // The name is matched without regard to case, so "filename" finds FileName. For an unknown
    // name the caller's identifier is left untouched.
    if (!member)
        return E_POINTER;
    const TypeMember *m = tapevineTypeLibrary().member(name);
    if (!m)
        return DISP_E_UNKNOWNNAME;
    *member = m->id;
    return S_OK;
}

HRESULT CTapevineCtrl::invokeMember(DISPID member, InvokeKind kind,
                                    const std::vector<Variant> &arguments, Variant *result)
{
    // The type library row decides the path: a method answers only to InvokeKind::Method, a
    // property only to a get or a put. Misuse is told by the returned HRESULT, while failures
    // inside the recorder leave as exceptions.
    const TypeMember *m = tapevineTypeLibrary().member(member);
    if (!m)
        return DISP_E_MEMBERNOTFOUND;

    if (m->method) {
        if (kind != InvokeKind::Method)
            return DISP_E_MEMBERNOTFOUND;
        if (!arguments.empty())
            return DISP_E_BADPARAMCOUNT;
        // AboutBox assigns nothing here, so a caller that asks for its result receives a
        // default-constructed Variant.
        Variant value;
        switch (member) {
        case DTapevine::RecordStart:
            // Memory that cannot be had is told as the recorder's own lack of memory.
            try {
                // Only std::bad_alloc is translated; an AutomationError raised by the start passes
                // through with its own code.
                value = Variant::fromI2(RecordStart());
            } catch (const std::bad_alloc &) {
                raiseControlError(ControlError::NoBufferMemory);
            }
            break;
        case DTapevine::RecordStop:
            value = Variant::fromI2(RecordStop());
            break;
        case DTapevine::AboutBox:
            AboutBox();
            break;
        // A method row added to the type library also needs a case above, or its call ends here.
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        if (result)
            *result = value;
        return S_OK;
    }

    switch (kind) {
    case InvokeKind::PropertyGet:
        if (!arguments.empty())
            return DISP_E_BADPARAMCOUNT;
        return getProperty(member, result);
    case InvokeKind::PropertyPut:
        // The count is tested ahead of the read-only flag, so a put without a value answers
        // DISP_E_BADPARAMCOUNT even for Recording.
        if (arguments.size() != 1)
            return DISP_E_BADPARAMCOUNT;
        // Tested here because putProperty has no case for the read-only members and would answer
        // DISP_E_MEMBERNOTFOUND.
        if (m->readOnly)
            ThrowError(CTL_E_SETNOTSUPPORTED,
                       QStringLiteral("Set not supported (read-only property)"));
        return putProperty(*m, arguments.front());
    case InvokeKind::Method:
        break;
    }
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT CTapevineCtrl::getProperty(DISPID member, Variant *result)
{
    // Settings come straight from the stored fields; the recording state and the input's condition
    // are asked for at each get.
    const Properties &p = m_properties;
    Variant value;
    switch (member) {
    case DTapevine::FileName:
        value = Variant::fromText(p.FileName);
        break;
    case DTapevine::Channels:
        value = Variant::fromI2(p.Channels);
        break;
    case DTapevine::Format:
        value = Variant::fromI2(p.Format);
        break;
    case DTapevine::BitsPerSample:
        value = Variant::fromI2(p.BitsPerSample);
        break;
    case DTapevine::BlockAlign:
        value = Variant::fromI2(p.BlockAlign);
        break;
    case DTapevine::SamplesPerSec:
        value = Variant::fromI4(p.SamplesPerSec);
        break;
    case DTapevine::AvgBytesPerSec:
        value = Variant::fromI4(p.AvgBytesPerSec);
        break;
    case DTapevine::BufferSize:
        value = Variant::fromI4(p.BufferSize);
        break;
    case DTapevine::Recording:
        value = Variant::fromBool(recording());
        break;
    case DTapevine::InputPeak:
        // This runs before result is tested, so the peak is read even for a caller that passes no
        // result, and the engine starts its peak over at a read.
        value = Variant::fromI2(InputPeak());
        break;
    case DTapevine::InputLost:
        value = Variant::fromBool(InputLost());
        break;
    case DTapevine::InputMissingMs:
        value = Variant::fromI4(InputMissingMs());
        break;
    case DTapevine::DiskFull:
        value = Variant::fromBool(DiskFull());
        break;
    case DTapevine::InputDevice:
        value = Variant::fromText(p.InputDevice);
        break;
    case DTapevine::InputOpen:
        value = Variant::fromBool(p.InputOpen);
        break;
    case DTapevine::PreRollMs:
        value = Variant::fromI4(p.PreRollMs);
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    if (result)
        *result = value;
    return S_OK;
}

// Stores the value, then runs the property's change rule. The rules keep the PCM format
// consistent by writing the derived fields directly, never through their own rules.
HRESULT CTapevineCtrl::putProperty(const TypeMember &member, const Variant &value)
{
    Properties &p = m_properties;
    // The value is taken as the type the type library gives the property.
    const Variant::Type type = member.type;
    // Just one of these four receives the value, the one that fits the member's type; the cases
    // below must read that same one.
    QString text;
    std::int16_t narrow = 0;
    std::int32_t number = 0;
    bool flag = false;
    const HRESULT hr = type == Variant::Type::Text   ? value.toText(&text)
                       : type == Variant::Type::I4   ? value.toI4(&number)
                       : type == Variant::Type::Bool ? value.toBool(&flag)
                                                     : value.toI2(&narrow);
    // Nothing has been stored yet, so a value that cannot be converted leaves the properties, the
    // engine and the modified flag as they were.
    if (failed(hr))
        return hr;

    // BlockAlign has to come first because the byte rate uses it. With 16 bits and 2 channels it
    // is 4, and at 44100 samples per second the rate is 176400.
    const auto derive = [&p] {
        p.BlockAlign = low16(p.BitsPerSample * p.Channels / 8);
        p.AvgBytesPerSec = times(p.SamplesPerSec, p.BlockAlign);
    };
    switch (member.id) {
    case DTapevine::FileName:
        p.FileName = text;
        break;
    case DTapevine::InputDevice:
        p.InputDevice = text;
        break;
    case DTapevine::Channels:
        p.Channels = narrow;
        // The correction and the derived fields apply to Format 1 alone; under any other format
        // the value is kept as put. Here 0 or a negative count becomes 1.
        if (p.Format == 1) {
            if (p.Channels < 1)
                p.Channels = 1;
            derive();
        }
        break;
    case DTapevine::Format:
        p.Format = narrow;
        // Zero and negative values become 1. The other fields are not recomputed here, even when
        // the format becomes 1; they keep their values until a later put changes them.
        if (p.Format < 1)
            p.Format = 1;
        break;
    case DTapevine::BitsPerSample:
        p.BitsPerSample = narrow;
        if (p.Format == 1) {
            // 24 becomes 8, for example, which with 2 channels gives a BlockAlign of 2.
            if (p.BitsPerSample != 8 && p.BitsPerSample != 16)
                p.BitsPerSample = 8;
            derive();
        }
        break;
    case DTapevine::BlockAlign:
        // The value is kept as put and only the byte rate follows it; under Format 1 the next put
        // of Channels or BitsPerSample replaces it.
        p.BlockAlign = narrow;
        if (p.Format == 1)
            p.AvgBytesPerSec = times(p.BlockAlign, p.SamplesPerSec);
        break;
    case DTapevine::SamplesPerSec:
        p.SamplesPerSec = number;
        if (p.Format == 1) {
            const std::int32_t r = p.SamplesPerSec;
            // A rate outside these four falls back to 8000: 48000 with a BlockAlign of 2 ends as
            // 8000 samples and 16000 bytes per second.
            if (r != 8000 && r != 11025 && r != 22050 && r != 44100)
                p.SamplesPerSec = 8000;
            p.AvgBytesPerSec = times(p.BlockAlign, p.SamplesPerSec);
        }
        break;
    case DTapevine::AvgBytesPerSec:
        // Taken unchecked under every format; a later put whose rule computes the byte rate
        // overwrites it.
        p.AvgBytesPerSec = number;
        break;
    case DTapevine::BufferSize:
        // Stored before the engine is told, because the engine may queue buffers during that call
        // and sizes them from BufferSize.
        p.BufferSize = number;
        m_engine.bufferSizeChanged();
        break;
    case DTapevine::InputOpen:
        p.InputOpen = flag;
        m_engine.inputChanged();
        // Returns ahead of SetModifiedFlag: neither InputOpen nor PreRollMs is among the fields
        // exchangeProperties stores.
        return S_OK;
    case DTapevine::PreRollMs:
        // A value out of range is moved to the nearest limit instead of being refused, so -5
        // becomes 0.
        p.PreRollMs = std::clamp(number, 0, Properties::MaxPreRollMs);
        m_engine.inputChanged();
        return S_OK;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    // The open input follows the format: it is opened again in the new one.
    if (member.id != DTapevine::FileName && member.id != DTapevine::BufferSize)
        m_engine.inputChanged();
    // The new value is not compared with the old one, so putting the same value again also marks
    // the control as modified.
    SetModifiedFlag();
    return S_OK;
}

void CTapevineCtrl::DoPropExchange(PropertyExchange &px)
{
    exchangeBaseState(px, PropertyVersion);
    exchangeProperties(px);
}

// In the order they are stored, each under its name in the type library and with the default
// the type library gives it.
void CTapevineCtrl::exchangeProperties(PropertyExchange &px)
{
    const TypeLibrary &lib = tapevineTypeLibrary();
    // The field's own type selects the takeDefault overload, so one lambda serves text, 16-bit and
    // 32-bit fields. The row is dereferenced without a test: each identifier passed in must exist
    // in the type library.
    const auto exchange = [&](DISPID id, auto &field) {
        const TypeMember &m = *lib.member(id);
        // The copy gives the default the field's exact type, and leaves the field itself unchanged
        // until the exchange.
        auto defaultValue = field;
        takeDefault(m.defaultValue, &defaultValue);
        px.exchange(m.name, field, defaultValue);
    };
    Properties &p = m_properties;
    // Fields are handed over directly, not through putProperty, so what the exchange writes into
    // them is neither corrected nor used to derive others, and the engine is not told here.
    exchange(DTapevine::BufferSize, p.BufferSize);
    exchange(DTapevine::FileName, p.FileName);
    exchange(DTapevine::Channels, p.Channels);
    exchange(DTapevine::Format, p.Format);
    exchange(DTapevine::SamplesPerSec, p.SamplesPerSec);
    exchange(DTapevine::BitsPerSample, p.BitsPerSample);
    exchange(DTapevine::BlockAlign, p.BlockAlign);
    exchange(DTapevine::AvgBytesPerSec, p.AvgBytesPerSec);
}
