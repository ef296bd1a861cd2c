// CTapevineCtrl, the whole class declared; its parts are defined in tapevine_ctrl.cpp and
// dispatch.cpp. Recording is the capture engine's (capture_engine.h).
#pragma once

#include "control/capture_engine.h"
#include "control/tapevine_properties.h"
#include "platform/ole/ole_control.h"

#include <QObject>
#include <QString>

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
    using Properties = TapevineProperties;

    // The property-set version saved with the properties.
    static constexpr std::uint32_t PropertyVersion = 0x00010000;

    CTapevineCtrl();
    CTapevineCtrl(const CTapevineCtrl &) = delete;
    CTapevineCtrl &operator=(const CTapevineCtrl &) = delete;

    Properties &properties() { return m_properties; }
    const Properties &properties() const { return m_properties; }
    bool recording() const { return m_engine.recording(); }
    // What the engine tells of its input and its file (capture_engine.h).
    std::int16_t InputPeak() { return m_engine.InputPeak(); }
    bool InputLost() { return m_engine.InputLost(); }
    std::int32_t InputMissingMs() { return m_engine.InputMissingMs(); }
    bool DiskFull() const { return m_engine.DiskFull(); }

    // Automation methods: -1 for success; failures raise a control error (AutomationError).
    std::int16_t RecordStart() { return m_engine.RecordStart(); }
    std::int16_t RecordStop() { return m_engine.RecordStop(); }
    // Shows the About box modally.
    void AboutBox();
    // The About box, not yet shown; the caller owns it.
    QDialog *createAboutBox(QWidget *parent);

    HRESULT GetIDOfName(const QString &name, DISPID *member) override;

    // The object the device posts each filled buffer to; it lives on the control's thread.
    QObject *window() const { return m_engine.window(); }
    // The writer, for tests that lower its size limit.
    CRiffFile &waveFile() { return m_engine.waveFile(); }

protected:
    ~CTapevineCtrl() override;

    HRESULT invokeMember(DISPID member, InvokeKind kind, const std::vector<Variant> &arguments,
                         Variant *result) override;
    void DoPropExchange(PropertyExchange &px) override;
    void OnDraw(QPainter *painter, const QRect &bounds) override;
    bool OnSetExtent(const QSize &) override { return false; }
    std::uint32_t miscStatus() const override;
    std::vector<CLSID> propertyPages() const override;
    IPropertyPage *createPropertyPage(const CLSID &page) override;
    QString userTypeName() const override;

private:
    HRESULT getProperty(DISPID member, Variant *result);
    HRESULT putProperty(const TypeMember &member, const Variant &value);
    void exchangeProperties(PropertyExchange &px);

    // The engine reads the properties, so it is made after them and goes before them.
    Properties m_properties;
    CaptureEngine m_engine{m_properties};
};

// A control held as its only reference: released, and so destroyed, with the holder.
struct ReleaseControl
{
    void operator()(CTapevineCtrl *control) const { control->Release(); }
};
using ControlPtr = std::unique_ptr<CTapevineCtrl, ReleaseControl>;
