/*
 * Implements the part of a property page that does not depend on its content: reference counting,
 * caption, size and the widget shown in a tab. Activate builds the widget and fills it through the
 * derived page's hooks, and Apply later runs the same exchange the other way. Activate therefore
 * has to come before Apply for a page whose exchange uses its controls.
 */
#include "platform/ole/ole_property_page.h"

#include "platform/ole/dialog_units.h"

#include <QWidget>

OlePropertyPage::OlePropertyPage(ModuleCount &module, const QString &caption,
                                 const QSize &dialogUnits)
    : m_module(module), m_caption(caption), m_size(dialogUnits)
{
    m_module.increment();
}

OlePropertyPage::~OlePropertyPage()
{
    m_module.decrement();
}

HRESULT OlePropertyPage::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IPropertyPage) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    *object = static_cast<IPropertyPage *>(this);
    AddRef();
    return S_OK;
}

std::uint32_t OlePropertyPage::AddRef()
{
    return ++m_references;
}

std::uint32_t OlePropertyPage::Release()
{
    const std::uint32_t left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT OlePropertyPage::GetTitle(QString *title)
{
    if (!title)
        return E_POINTER;
    *title = m_caption;
    return S_OK;
}

HRESULT OlePropertyPage::GetSize(QSize *dialogUnits)
{
    if (!dialogUnits)
        return E_POINTER;
    *dialogUnits = m_size;
    return S_OK;
}

HRESULT OlePropertyPage::Activate(QWidget *parent, QWidget **page)
{
    if (!parent || !page)
        return E_POINTER;
    auto *widget = new QWidget(parent);
    widget->setFont(dialogFont());
    widget->setFixedSize(dialogUnitsToPixels(dialogFont(), QRect(QPoint(), m_size)).size());
    // The controls must exist before the exchange that fills them. The flag is the direction:
    // false towards the controls here, true back from them in Apply.
    createControls(widget);
    DoDataExchange(false);
    *page = widget;
    return S_OK;
}

HRESULT OlePropertyPage::Apply()
{
    DoDataExchange(true);
    return S_OK;
}
