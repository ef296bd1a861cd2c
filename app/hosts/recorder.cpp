#include "app/hosts/recorder.h"

#include "app/log_categories.h"
#include "interface/tapevine_class.h"
#include "platform/ole/control_interfaces.h"
#include "platform/ole/loader.h"

#include <QCoreApplication>

namespace {
// Parsed during static initialisation and dereferenced at once, so ClassIdText has to be a
// well-formed class identifier.
const CLSID TapevineClass = *GUID::fromString(QString::fromLatin1(Tapevine::ClassIdText));
}

QString RecorderHost::moduleInProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libtapevine.so");
}

std::unique_ptr<RecorderHost> RecorderHost::create(const QString &moduleFile, QWidget *site,
                                                   QString *error)
{
    // The module the program names comes first; a registered one stands in only when that
    // file cannot be had, and only from a folder nobody else may write.
    ole::ComPtr<IDispatch> dispatch;
    if (failed(
            ole::createInstance(TapevineClass, moduleFile, IID_IDispatch, dispatch.put(), error)))
        return nullptr;
    // Siting and initialising go through IOleControl, so an object that offers only IDispatch
    // cannot be hosted by this path.
    auto control = dispatch.query<IOleControl>(IID_IOleControl);
    if (!control) {
        if (error)
            *error = QStringLiteral("the recorder is not a control");
        return nullptr;
    }
    control->SetClientSite(site);
    control->InitNew();
    // The constructor that takes a control is private, out of reach of std::make_unique, hence the
    // plain new.
    return std::unique_ptr<RecorderHost>(new RecorderHost(dispatch.get(), std::move(control)));
}

RecorderHost::RecorderHost(IDispatch *dispatch) : m_client(dispatch) {}

RecorderHost::RecorderHost(IDispatch *dispatch, ole::ComPtr<IOleControl> control)
    : m_client(dispatch), m_control(std::move(control))
{
}

RecorderHost::~RecorderHost()
{
    // A host built from a dispatch pointer alone has no control here. The members are released
    // after this body, so the control is told to forget its site while the host still holds it.
    if (m_control)
        m_control->SetClientSite(nullptr);
}

// convert is the Variant member that fits T: recording() passes toBool, inputPeak() passes toI2.
// Two failures end in none: a value that does not convert, which shows in the HRESULT, and a get
// that throws AutomationError. Callers can therefore tell a recorder that cannot be read from one
// that answers false or 0.
template <typename T>
std::optional<T> RecorderHost::read(DISPID member, const char *name,
                                    HRESULT (Variant::*convert)(T *) const) const
{
    try {
        T value{};
        const HRESULT hr = (m_client.get(member).*convert)(&value);
        if (succeeded(hr))
            return value;
        qCDebug(lcHosts).nospace() << "the recorder's " << name << " is not of its type (0x"
                                   << Qt::hex << quint32(hr) << ")";
    } catch (const AutomationError &error) {
        qCDebug(lcHosts).nospace()
            << "the recorder's " << name << " cannot be read: " << error.description();
    }
    return std::nullopt;
}

std::optional<bool> RecorderHost::recording() const
{
    return read(Recording, "Recording", &Variant::toBool);
}

std::optional<QString> RecorderHost::fileName() const
{
    return read(FileName, "FileName", &Variant::toText);
}

std::optional<std::int16_t> RecorderHost::inputPeak() const
{
    return read(InputPeak, "InputPeak", &Variant::toI2);
}

std::optional<bool> RecorderHost::inputLost() const
{
    return read(InputLost, "InputLost", &Variant::toBool);
}

std::optional<std::int32_t> RecorderHost::inputMissingMs() const
{
    return read(InputMissingMs, "InputMissingMs", &Variant::toI4);
}

std::optional<bool> RecorderHost::diskFull() const
{
    return read(DiskFull, "DiskFull", &Variant::toBool);
}

std::optional<std::int32_t> RecorderHost::avgBytesPerSec() const
{
    return read(AvgBytesPerSec, "AvgBytesPerSec", &Variant::toI4);
}

std::optional<std::int32_t> RecorderHost::samplesPerSec() const
{
    return read(SamplesPerSec, "SamplesPerSec", &Variant::toI4);
}

std::optional<std::int32_t> RecorderHost::bitsPerSample() const
{
    return read(BitsPerSample, "BitsPerSample", &Variant::toI4);
}

std::optional<std::int32_t> RecorderHost::channels() const
{
    return read(Channels, "Channels", &Variant::toI4);
}

std::optional<QString> RecorderHost::inputDevice() const
{
    return read(InputDevice, "InputDevice", &Variant::toText);
}

std::optional<bool> RecorderHost::inputOpen() const
{
    return read(InputOpen, "InputOpen", &Variant::toBool);
}

std::optional<std::int32_t> RecorderHost::preRollMs() const
{
    return read(PreRollMs, "PreRollMs", &Variant::toI4);
}

void RecorderHost::setInputOpen(bool open)
{
    m_client.put(InputOpen, Variant::fromBool(open));
}

void RecorderHost::setPreRollMs(std::int32_t ms)
{
    m_client.put(PreRollMs, Variant::fromI4(ms));
}

void RecorderHost::setSamplesPerSec(std::int32_t rate)
{
    m_client.put(SamplesPerSec, Variant::fromI4(rate));
}

// Sent as a 16-bit value, although bitsPerSample() reads the same member back as 32 bits;
// setChannels() and channels() differ in the same way.
void RecorderHost::setBitsPerSample(std::int16_t bits)
{
    m_client.put(BitsPerSample, Variant::fromI2(bits));
}

void RecorderHost::setChannels(std::int16_t channels)
{
    m_client.put(Channels, Variant::fromI2(channels));
}

void RecorderHost::setBufferSize(std::int32_t bytes)
{
    m_client.put(BufferSize, Variant::fromI4(bytes));
}

void RecorderHost::setInputDevice(const QString &sourceName)
{
    m_client.put(InputDevice, Variant::fromText(sourceName));
}

void RecorderHost::setFileName(const QString &path)
{
    m_client.put(FileName, Variant::fromText(path));
}

// True needs both a result that converts to an integer and one that is not 0. A result that does
// not convert counts as false and is not thrown.
bool RecorderHost::recordStart()
{
    std::int32_t result = 0;
    return succeeded(m_client.call(RecordStart).toI4(&result)) && result != 0;
}

void RecorderHost::recordStop()
{
    m_client.call(RecordStop);
}
