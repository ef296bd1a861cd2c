// CTapevineCtrl, the part a container sees as a control: construction, window, picture, About
// box, property page and the identity the framework asks for.
#include "control/tapevine_ctrl.h"

#include "control/module/identifiers.h"
#include "control/module/module.h"
#include "control/module/resources.h"
#include "control/prop_page.h"
#include "platform/ole/property_bag.h"

#include <QDialog>
#include <QPainter>
#include <QPointer>

// The window the device posts to is the engine's, made with it, not only once a client site is
// set: a window made anew while recording would lose the completions in flight. The properties
// start at their defaults, as a reset leaves them, for a control used before any container
// initialises it.
CTapevineCtrl::CTapevineCtrl() : OleControl(moduleCount(), IID_DTapevine)
{
    SetInitialSize(24, 22);
    PropertyBag none;
    PropertyExchange defaults(none, true);
    exchangeProperties(defaults);
}

CTapevineCtrl::~CTapevineCtrl() = default;

std::uint32_t CTapevineCtrl::miscStatus() const
{
    return TapevineMiscStatus;
}

std::vector<CLSID> CTapevineCtrl::propertyPages() const
{
    return {CLSID_TapevinePropPage};
}

IPropertyPage *CTapevineCtrl::createPropertyPage(const CLSID &page)
{
    if (page != CLSID_TapevinePropPage)
        return nullptr;
    return new CTapevinePropPage;
}

QString CTapevineCtrl::userTypeName() const
{
    return loadString(IDS_TAPEVINE);
}

// The control's picture, loaded again for every paint and stretched over its rectangle.
void CTapevineCtrl::OnDraw(QPainter *painter, const QRect &bounds)
{
    const QImage picture = loadBitmap(IDB_TAPEVINE);
    painter->drawImage(bounds, picture, picture.rect());
}

QDialog *CTapevineCtrl::createAboutBox(QWidget *parent)
{
    return createDialog(loadDialog(IDD_ABOUTBOX_TAPEVINE), parent ? parent : clientSite());
}

void CTapevineCtrl::AboutBox()
{
    // The container may go away, and its window with the box, while the box runs: the box is
    // held by a guarded pointer and the control by a reference of its own until it returns.
    AddRef();
    QPointer<QDialog> box = createAboutBox(nullptr);
    box->exec();
    delete box.data();
    Release();
}
