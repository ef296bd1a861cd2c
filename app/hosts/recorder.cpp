#include "app/hosts/recorder.h"

#include "interface/tapevine_class.h"
#include "platform/ole/control_interfaces.h"
#include "platform/ole/loader.h"

#include <QCoreApplication>

namespace {
const CLSID TapevineClass = *GUID::fromString(QString::fromLatin1(Tapevine::ClassIdText));
}

QString Tapevine1::moduleInProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libtapevine.so");
}

std::unique_ptr<Tapevine1> Tapevine1::create(const QString &moduleFile, QWidget *site,
                                             QString *error)
{
    // The module the program names comes first; a registered one stands in only when that
    // file cannot be had, and only from a folder nobody else may write.
    ole::ComPtr<IDispatch> dispatch;
    if (failed(
            ole::createInstance(TapevineClass, moduleFile, IID_IDispatch, dispatch.put(), error)))
        return nullptr;
    auto control = dispatch.query<IOleControl>(IID_IOleControl);
    if (!control) {
        if (error)
            *error = QStringLiteral("the recorder is not a control");
        return nullptr;
    }
    control->SetClientSite(site);
    control->InitNew();
    return std::unique_ptr<Tapevine1>(new Tapevine1(dispatch.get(), std::move(control)));
}

Tapevine1::Tapevine1(IDispatch *dispatch, ole::ComPtr<IOleControl> control)
    : m_client(dispatch), m_control(std::move(control))
{
}

Tapevine1::~Tapevine1()
{
    m_control->SetClientSite(nullptr);
}

bool Tapevine1::recording()
{
    try {
        bool on = false;
        return succeeded(m_client.get(Recording).toBool(&on)) && on;
    } catch (const AutomationError &) {
        return false;
    }
}
