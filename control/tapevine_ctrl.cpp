// CTapevineCtrl, the part a container sees as a control: construction, window, picture, About
// box, property page and the identity the framework asks for.
#include "control/tapevine_ctrl.h"

#include "control/control_window.h"
#include "control/module/identifiers.h"
#include "control/module/module.h"
#include "control/module/resources.h"
#include "control/prop_page.h"

#include <QDialog>
#include <QPainter>
#include <QPointer>

// The window exists from construction, not only once a client site is set: the device posts
// its completions to it, and a window made anew while recording would lose those in flight.
CTapevineCtrl::CTapevineCtrl()
    : OleControl(moduleCount(), IID_DTapevine), m_window(std::make_unique<ControlWindow>(*this))
{
    SetInitialSize(24, 22);
    // On time rather than coarse, so the part filled so far is never older than the interval.
    m_partTimer.setTimerType(Qt::PreciseTimer);
    m_partTimer.callOnTimeout([this] { onPartTimer(); });
}

void CTapevineCtrl::OnSetClientSite()
{
    if (!m_window)
        m_window = std::make_unique<ControlWindow>(*this);
}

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
