// CTapevineCtrl, the whole class declared; its parts are defined in tapevine_ctrl.cpp,
// dispatch.cpp and capture.cpp.
#pragma once

#include "control/riff_file.h"
#include "platform/ole/ole_control.h"
#include "platform/wavein/wave_in.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class QDialog;
struct TypeMember;

// The Tapevine recorder control: captures from the wave input device through two queued
// buffers and writes a WAVE file. Containers create it through the module's factory and drive
// it by dispatch identifier; it frees itself at its last Release.
class CTapevineCtrl : public OleControl
{
public:
    // The format and file properties, as the engine reads them when a recording starts.
    struct Properties
    {
        QString FileName;
        std::int16_t Channels = 2;
        std::int16_t Format = 1;
        std::int16_t BitsPerSample = 8;
        std::int16_t BlockAlign = 2;
        std::int32_t SamplesPerSec = 11025;
        std::int32_t AvgBytesPerSec = 22050;
        std::int32_t BufferSize = 1024;
    };

    // The property-set version saved with the properties.
    static constexpr std::uint32_t PropertyVersion = 0x00010000;

    CTapevineCtrl();
    CTapevineCtrl(const CTapevineCtrl &) = delete;
    CTapevineCtrl &operator=(const CTapevineCtrl &) = delete;

    Properties &properties() { return m_properties; }
    const Properties &properties() const { return m_properties; }
    bool recording() const { return RecordingFlag == 1; }
    // The highest absolute input sample since the last read, 0 to 32767; reading starts it over.
    // 0 while no device is open.
    std::int16_t InputPeak();
    // Whether input is missing while recording: the device has delivered none for more than
    // InputSilenceMs (a sound server frozen or gone), or had input missing (filled with silence
    // or dropped for want of a buffer) within the last InputSilenceMs. It reads false again once
    // input flows again, and false while not recording.
    bool InputLost();
    // The milliseconds of input that were missing, filled with silence or dropped, since the
    // last RecordStart; kept after RecordStop until the next start.
    std::int32_t InputMissingMs();

    static constexpr std::uint64_t InputSilenceMs = 1000;
    // How often, while recording, the part of the buffer filled so far goes to the file: a kill
    // or a crash then loses about this much, however long the buffers are.
    static constexpr int PartWriteMs = 250;

    // Whether, since the last RecordStart, a write of the call file failed for want of room: the
    // disk or the user's quota is full, or the file reached the largest size it may have. The
    // recording goes on all the same, keeping what fits.
    bool DiskFull() const { return m_diskFull; }

    // Automation methods: -1 for success; failures raise a control error (AutomationError).
    std::int16_t RecordStart();
    std::int16_t RecordStop();
    // Shows the About box modally.
    void AboutBox();
    // The About box, not yet shown; the caller owns it.
    QDialog *createAboutBox(QWidget *parent);

    HRESULT GetIDOfName(const QString &name, DISPID *member) override;

    // The object the device posts each filled buffer to; it lives on the control's thread.
    QObject *window() const { return m_window.get(); }
    // The writer, for tests that lower its size limit.
    CRiffFile &waveFile() { return WaveFile; }

    // Handles one completed buffer, posted by the device to the control's window.
    long OnWaveInData(wavein::Handle device, wavein::Buffer *buffer);

protected:
    ~CTapevineCtrl() override;

    HRESULT invokeMember(DISPID member, InvokeKind kind, const std::vector<Variant> &arguments,
                         Variant *result) override;
    void DoPropExchange(PropertyExchange &px) override;
    void OnDraw(QPainter *painter, const QRect &bounds) override;
    void OnSetClientSite() override;
    bool OnSetExtent(const QSize &) override { return false; }
    std::uint32_t miscStatus() const override;
    std::vector<CLSID> propertyPages() const override;
    IPropertyPage *createPropertyPage(const CLSID &page) override;
    QString userTypeName() const override;

private:
    HRESULT getProperty(DISPID member, Variant *result);
    HRESULT putProperty(const TypeMember &member, const Variant &value);

    int OpenWaveFile();
    void CloseWaveFile();
    void WriteSamples(const char *data, std::uint32_t count);
    void writeNewBytes(wavein::Buffer *buffer, std::uint32_t recorded);
    void onPartTimer();
    void noteNoRoom();

    wavein::Buffer *newBuffer() const;
    wavein::Buffer *queueNewBuffer(const char *addFailureLine);
    void topUpBuffers();
    void retryReplacements();
    void forgetBuffer(const wavein::Buffer *buffer);
    void releaseStaleBuffers();

    Properties m_properties;
    std::unique_ptr<QObject> m_window;
    QTimer m_partTimer;

    wavein::Buffer *NextBuffer = nullptr;
    wavein::Buffer *CurrentBuffer = nullptr;
    wavein::Handle WaveIn = nullptr;
    CRiffFile WaveFile;
    int FileIsOpen = 0;
    int RecordingFlag = 0;
    // InputMissingMs as the device last told it when it was closed.
    std::int32_t m_missingMs = 0;
    bool m_diskFull = false;
};

// A control held as its only reference: released, and so destroyed, with the holder.
struct ReleaseControl
{
    void operator()(CTapevineCtrl *control) const { control->Release(); }
};
using ControlPtr = std::unique_ptr<CTapevineCtrl, ReleaseControl>;
