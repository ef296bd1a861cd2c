#pragma once

#include "platform/ole/automation_error.h"
#include "platform/ole/control_interfaces.h"
#include "platform/ole/module_count.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

#include <atomic>

class QDialog;

// The base of a control: reference counting against its module, automation with errors raised
// as exceptions, the modified flag, the extent, the client site, saved state through property
// exchange, and the Properties verb. A control supplies the hooks below.
class OleControl : public IDispatch, public IOleControl
{
public:
    // IUnknown
    HRESULT QueryInterface(const IID &iid, void **object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    // IDispatch
    HRESULT Invoke(DISPID member, InvokeKind kind, const std::vector<Variant> &arguments,
                   Variant *result, ExceptionInfo *exception) override;

    // IOleControl
    HRESULT SetClientSite(QWidget *site) override;
    HRESULT GetMiscStatus(std::uint32_t *status) override;
    HRESULT GetExtent(QSize *size) override;
    HRESULT SetExtent(const QSize &size) override;
    HRESULT Draw(QPainter *painter, const QRect &bounds) override;
    HRESULT DoVerb(int verb, QWidget *parent) override;
    HRESULT GetPages(std::vector<CLSID> *pages) override;
    HRESULT InitNew() override;
    HRESULT Load(const PropertyBag &bag) override;
    HRESULT Save(PropertyBag &bag, bool clearDirty) override;
    HRESULT IsDirty() override;

    bool IsModified() const { return m_modified; }
    QWidget *clientSite() const { return m_site; }
    // The dialog the Properties verb shows, not yet shown; the caller owns it.
    QDialog *createPropertyFrame(QWidget *parent);

protected:
    OleControl(ModuleCount &module, const IID &dispatchIid);
    virtual ~OleControl();

    // Runs one automation call; a raised error is thrown as AutomationError.
    virtual HRESULT invokeMember(DISPID member, InvokeKind kind,
                                 const std::vector<Variant> &arguments, Variant *result) = 0;
    virtual void DoPropExchange(PropertyExchange &px) = 0;
    // Resetting reloads every property from an empty bag, so each takes its default.
    virtual void OnResetState();
    virtual void OnDraw(QPainter *painter, const QRect &bounds) = 0;
    virtual void OnSetClientSite() {}
    virtual bool OnSetExtent(const QSize &) { return true; }
    virtual std::uint32_t miscStatus() const = 0;
    virtual std::vector<CLSID> propertyPages() const = 0;
    // A new page object for one of propertyPages(), or none.
    virtual IPropertyPage *createPropertyPage(const CLSID &page) = 0;
    virtual QString userTypeName() const = 0;

    // The framework's own saved state: the property-set version and the extent.
    void exchangeBaseState(PropertyExchange &px, std::uint32_t currentVersion);
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }
    void SetInitialSize(int width, int height) { m_extent = QSize(width, height); }
    [[noreturn]] static void ThrowError(HRESULT code, const QString &description);
    std::uint32_t loadedVersion() const { return m_loadedVersion; }

private:
    ModuleCount &m_module;
    IID m_dispatchIid;
    std::atomic<std::uint32_t> m_references{1};
    bool m_modified = false;
    QSize m_extent;
    QPointer<QWidget> m_site;
    std::uint32_t m_loadedVersion = 0;
};
