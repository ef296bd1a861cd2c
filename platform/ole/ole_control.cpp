/*
 * Implements the shared behaviour of a control and leaves the specifics to virtual hooks.
 * Automation calls go through Invoke to invokeMember, where an error raised by ThrowError is
 * caught and turned into a result code. Load, Save and the default reset all run the control's
 * DoPropExchange against a PropertyBag; exchangeBaseState is there for it to call for the version
 * and extent. DoVerb runs the dialog that createPropertyFrame builds from the control's pages. A
 * control starts with one reference and counts in its module for as long as it lives.
 */
#include "platform/ole/ole_control.h"

#include "platform/ole/com_ptr.h"
#include "platform/ole/dialog_units.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

const IID IID_IOleControl =
    *GUID::fromString(QStringLiteral("{6F6E6461-766F-4F4C-4501-000000000001}"));
const IID IID_IPropertyPage =
    *GUID::fromString(QStringLiteral("{6F6E6461-766F-4F4C-4501-000000000002}"));

OleControl::OleControl(ModuleCount &module, const IID &dispatchIid)
    : m_module(module), m_dispatchIid(dispatchIid)
{
    m_module.increment();
}

OleControl::~OleControl()
{
    m_module.decrement();
}

// IUnknown is answered with the IDispatch pointer, so asking for it gives the same address each
// time. The casts matter: the two bases can lie at different addresses, and a void pointer keeps
// no type to correct that later.
HRESULT OleControl::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == m_dispatchIid)
        *object = static_cast<IDispatch *>(this);
    else if (iid == IID_IOleControl)
        *object = static_cast<IOleControl *>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

std::uint32_t OleControl::AddRef()
{
    return ++m_references;
}

std::uint32_t OleControl::Release()
{
    // The count is kept in a local because the member is gone after delete this. It starts at 1,
    // so a new control that is released once is destroyed.
    const std::uint32_t left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

HRESULT OleControl::Invoke(DISPID member, InvokeKind kind, const std::vector<Variant> &arguments,
                           Variant *result, ExceptionInfo *exception)
{
    try {
        return invokeMember(member, kind, arguments, result);
    } catch (const AutomationError &e) {
        if (exception) {
            exception->code = e.code();
            exception->description = e.description();
        }
        return DISP_E_EXCEPTION;
    } catch (...) {
        // Nothing else may cross the module boundary.
        return E_FAIL;
    }
}

HRESULT OleControl::SetClientSite(QWidget *site)
{
    // Held by a QPointer, so clientSite() turns null by itself when the widget is destroyed. It is
    // stored before the hook runs so that the hook can use it.
    m_site = site;
    if (site)
        OnSetClientSite();
    return S_OK;
}

HRESULT OleControl::GetMiscStatus(std::uint32_t *status)
{
    if (!status)
        return E_POINTER;
    *status = miscStatus();
    return S_OK;
}

HRESULT OleControl::GetExtent(QSize *size)
{
    if (!size)
        return E_POINTER;
    *size = m_extent;
    return S_OK;
}

HRESULT OleControl::SetExtent(const QSize &size)
{
    // The control is asked first, so a refused size leaves the old extent in place.
    if (!OnSetExtent(size))
        return E_FAIL;
    m_extent = size;
    return S_OK;
}

HRESULT OleControl::Draw(QPainter *painter, const QRect &bounds)
{
    if (!painter)
        return E_POINTER;
    OnDraw(painter, bounds);
    return S_OK;
}

HRESULT OleControl::DoVerb(int verb, QWidget *parent)
{
    if (verb != VerbProperties)
        return E_FAIL;
    // The parent may go away, and the frame with it, while the frame runs; the control stays
    // until the frame is done with it.
    const auto keepAlive = ole::ComPtr<IDispatch>::share(this);
    QPointer<QDialog> frame = createPropertyFrame(parent);
    frame->exec();
    // A parent destroyed during exec takes the frame with it; the QPointer is then null and the
    // delete does nothing.
    delete frame.data();
    return S_OK;
}

HRESULT OleControl::GetPages(std::vector<CLSID> *pages)
{
    if (!pages)
        return E_POINTER;
    *pages = propertyPages();
    return S_OK;
}

HRESULT OleControl::InitNew()
{
    OnResetState();
    return S_OK;
}

HRESULT OleControl::Load(const PropertyBag &bag)
{
    PropertyBag copy = bag;
    PropertyExchange px(copy, true);
    DoPropExchange(px);
    // Cleared after the exchange, so that a flag set during it does not outlast the load.
    SetModifiedFlag(false);
    return S_OK;
}

HRESULT OleControl::Save(PropertyBag &bag, bool clearDirty)
{
    PropertyExchange px(bag, false);
    DoPropExchange(px);
    if (clearDirty)
        SetModifiedFlag(false);
    return S_OK;
}

HRESULT OleControl::IsDirty()
{
    return m_modified ? S_OK : S_FALSE;
}

void OleControl::OnResetState()
{
    PropertyBag empty;
    PropertyExchange px(empty, true);
    DoPropExchange(px);
    SetModifiedFlag(false);
}

void OleControl::exchangeBaseState(PropertyExchange &px, std::uint32_t currentVersion)
{
    px.exchangeVersion(m_loadedVersion, currentVersion);
    std::int32_t width = m_extent.width();
    std::int32_t height = m_extent.height();
    // The default is the present extent, so a missing side keeps its value: at 100 by 50 with only
    // _ExtentX = 200 stored, OnSetExtent is asked about 200 by 50.
    px.exchange(QStringLiteral("_ExtentX"), width, m_extent.width());
    px.exchange(QStringLiteral("_ExtentY"), height, m_extent.height());
    // The extent is the control's to decide: a stored one is taken only where it agrees.
    if (px.isLoading() && OnSetExtent(QSize(width, height)))
        m_extent = QSize(width, height);
}

void OleControl::ThrowError(HRESULT code, const QString &description)
{
    throw AutomationError(code, description);
}

// A tabbed frame with one tab per property page and the usual OK, Cancel and Apply.
QDialog *OleControl::createPropertyFrame(QWidget *parent)
{
    auto *frame = new QDialog(parent);
    frame->setWindowTitle(QStringLiteral("%1 Properties").arg(userTypeName()));
    frame->setFont(dialogFont());
    auto *layout = new QVBoxLayout(frame);
    auto *tabs = new QTabWidget(frame);
    layout->addWidget(tabs);

    // The frame holds a reference on each page for as long as it lives.
    auto pages = std::make_shared<std::vector<ole::ComPtr<IPropertyPage>>>();
    for (const CLSID &clsid : propertyPages()) {
        auto page = ole::ComPtr<IPropertyPage>::adopt(createPropertyPage(clsid));
        if (!page)
            continue;
        QString title;
        QSize units;
        page->GetTitle(&title);
        page->GetSize(&units);
        auto *holder = new QWidget(tabs);
        // OlePropertyPage::Activate sizes its widget from the same font and units, so such a page
        // fills its holder exactly.
        holder->setFixedSize(dialogUnitsToPixels(dialogFont(), QRect(QPoint(), units)).size());
        QWidget *content = nullptr;
        page->Activate(holder, &content);
        tabs->addTab(holder, title);
        pages->push_back(std::move(page));
    }

    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, frame);
    layout->addWidget(buttons);
    // Copies of this lambda share one vector, so clearing it when the frame is destroyed drops the
    // references for all of them.
    auto applyAll = [pages] {
        for (const auto &page : *pages)
            page->Apply();
    };
    // OK applies every page before closing; Cancel only closes and takes back nothing that Apply
    // has already done.
    QObject::connect(buttons, &QDialogButtonBox::accepted, frame, [frame, applyAll] {
        applyAll();
        frame->accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, frame, &QDialog::reject);
    QObject::connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, frame,
                     applyAll);
    QObject::connect(frame, &QObject::destroyed, [pages] { pages->clear(); });
    return frame;
}
