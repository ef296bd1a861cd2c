#include "app/hosts/recorder.h"

#include "platform/ole/control_interfaces.h"
#include "platform/ole/loader.h"

#include <QCoreApplication>

namespace {
const CLSID TapevineClass =
    *GUID::fromString(QStringLiteral("{FF7B37E0-9BCD-11CF-9820-00400519B8D3}"));
}

QString Tapevine1::moduleInProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libtapevine.so");
}

std::unique_ptr<Tapevine1> Tapevine1::create(const QString &moduleFile, QWidget *site,
                                             QString *error)
{
    void *object = nullptr;
    const HRESULT hr =
        ole::createInstance(TapevineClass, moduleFile, IID_IDispatch, &object, error);
    if (failed(hr))
        return nullptr;
    auto *dispatch = static_cast<IDispatch *>(object);
    void *controlObject = nullptr;
    if (failed(dispatch->QueryInterface(IID_IOleControl, &controlObject))) {
        dispatch->Release();
        if (error)
            *error = QStringLiteral("the recorder is not a control");
        return nullptr;
    }
    auto *control = static_cast<IOleControl *>(controlObject);
    control->SetClientSite(site);
    control->InitNew();
    std::unique_ptr<Tapevine1> recorder(new Tapevine1(dispatch, control));
    dispatch->Release(); // the client holds its own reference
    return recorder;
}

Tapevine1::Tapevine1(IDispatch *dispatch, IOleControl *control)
    : m_client(dispatch), m_control(control)
{
}

Tapevine1::~Tapevine1()
{
    m_control->SetClientSite(nullptr);
    m_control->Release();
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
