#pragma once

#include "platform/ole/property_bag.h"
#include "platform/ole/unknown.h"

#include <QRect>
#include <QSize>

#include <cstdint>
#include <vector>

class QPainter;
class QWidget;

// What a container asks of a control beyond automation: placing it, sizing and drawing it,
// its verbs, its saved state, its property pages.
extern const IID IID_IOleControl;
extern const IID IID_IPropertyPage;

// The verb that opens a control's property pages.
constexpr int VerbProperties = -7;

// Status bits a control reports to its container.
enum MiscStatus : std::uint32_t {
    RecomposeOnResize = 0x1,
    CantLinkInside = 0x10,
    InsideOut = 0x80,
    ActivateWhenVisible = 0x100,
    InvisibleAtRuntime = 0x400,
    SetClientSiteFirst = 0x20000,
};

class IOleControl : public IUnknown
{
public:
    // The container's widget the control is placed on, or none when it is taken away.
    virtual HRESULT SetClientSite(QWidget *site) = 0;
    virtual HRESULT GetMiscStatus(std::uint32_t *status) = 0;
    // Sizes in pixels; a size change the control refuses gives E_FAIL.
    virtual HRESULT GetExtent(QSize *size) = 0;
    virtual HRESULT SetExtent(const QSize &size) = 0;
    virtual HRESULT Draw(QPainter *painter, const QRect &bounds) = 0;
    virtual HRESULT DoVerb(int verb, QWidget *parent) = 0;
    virtual HRESULT GetPages(std::vector<CLSID> *pages) = 0;
    // A new control with every property at its default.
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(const PropertyBag &bag) = 0;
    virtual HRESULT Save(PropertyBag &bag, bool clearDirty) = 0;
    // S_OK when the saved state has changed since it was last saved or loaded, else S_FALSE.
    virtual HRESULT IsDirty() = 0;

protected:
    ~IOleControl() = default;
};

class IPropertyPage : public IUnknown
{
public:
    virtual HRESULT GetTitle(QString *title) = 0;
    // The page's size in dialog units.
    virtual HRESULT GetSize(QSize *dialogUnits) = 0;
    // Makes the page's widget as a child of parent; the parent owns it.
    virtual HRESULT Activate(QWidget *parent, QWidget **page) = 0;
    virtual HRESULT Apply() = 0;

protected:
    ~IPropertyPage() = default;
};
