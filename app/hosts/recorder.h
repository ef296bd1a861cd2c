#pragma once

#include "interface/tapevine_dispatch.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/dispatch_client.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class IOleControl;
class QWidget;

// The host of the recorder control Tapevine1, created by class identifier from the module in
// the program folder and driven only by dispatch identifier, which stays the wire underneath.
// Releasing it destroys the control, which completes a recording still running.
//
// Each question the program asks of the recorder has one member here and one failure rule: a
// read gives none when the recorder cannot be read (the reason goes to the debug log); a
// command or a put the recorder refuses throws AutomationError, for the caller's step to pass
// over.
class RecorderHost
{
public:
    // The recorder's dispatch identifiers, as RecorderHost::FileName and so on.
    using enum DTapevine::Member;

    // Creates the control on site (the main window) with its defaults; null with the reason in
    // error when the module or the class cannot be had.
    static std::unique_ptr<RecorderHost> create(const QString &moduleFile, QWidget *site,
                                                QString *error);
    // The module file the program uses: libtapevine.so in the program folder.
    static QString moduleInProgramFolder();

    // A recorder driven by dispatch alone, with no control to site.
    explicit RecorderHost(IDispatch *dispatch);
    ~RecorderHost();
    RecorderHost(const RecorderHost &) = delete;
    RecorderHost &operator=(const RecorderHost &) = delete;

    // The wire itself, for a test that reads the recorder's properties as they are.
    DispatchClient &dispatch() { return m_client; }

    // Recording: whether the input device runs.
    std::optional<bool> recording() const;
    // FileName: the full path of the call file it records to.
    std::optional<QString> fileName() const;
    // InputPeak: the loudest sample since the last read, 0 to 32767.
    std::optional<std::int16_t> inputPeak() const;
    // InputLost: no input has come for over a second, or the sound server dropped it.
    std::optional<bool> inputLost() const;
    // InputMissingMs: how long input was missing from the recording, in milliseconds.
    std::optional<std::int32_t> inputMissingMs() const;
    // DiskFull: the call could not be written for want of room.
    std::optional<bool> diskFull() const;
    // AvgBytesPerSec: the recording format's bytes a second.
    std::optional<std::int32_t> avgBytesPerSec() const;
    // SamplesPerSec, BitsPerSample and Channels: the recording format as the recorder holds it,
    // after correcting what it cannot record.
    std::optional<std::int32_t> samplesPerSec() const;
    std::optional<std::int32_t> bitsPerSample() const;
    std::optional<std::int32_t> channels() const;
    // InputDevice: the sound server's source the next recording opens; empty for the default.
    std::optional<QString> inputDevice() const;
    // InputOpen: whether the input stays open while no call records.
    std::optional<bool> inputOpen() const;
    // PreRollMs: how much of the input from before RecordStart a call begins with, in ms.
    std::optional<std::int32_t> preRollMs() const;

    // The recording format and the size of each capture buffer, for the next recording.
    void setSamplesPerSec(std::int32_t rate);
    void setBitsPerSample(std::int16_t bits);
    void setChannels(std::int16_t channels);
    void setBufferSize(std::int32_t bytes);
    // The source to record from by its server name, empty for the default source: the next
    // RecordStart opens it, or the default source where it is gone.
    void setInputDevice(const QString &sourceName);
    // The input kept open while no call records, so its level reads and a call can begin with
    // the pre-roll; the recorder corrects a pre-roll beyond what it keeps.
    void setInputOpen(bool open);
    void setPreRollMs(std::int32_t ms);

    void setFileName(const QString &path);
    // RecordStart: true when the call file is open for the audio, false when the device runs
    // without a file to write to.
    bool recordStart();
    // RecordStop: returns once the file is closed with its final sizes.
    void recordStop();

private:
    RecorderHost(IDispatch *dispatch, ole::ComPtr<IOleControl> control);
    template <typename T>
    std::optional<T> read(DISPID member, const char *name,
                          HRESULT (Variant::*convert)(T *) const) const;

    DispatchClient m_client;
    ole::ComPtr<IOleControl> m_control;
};
