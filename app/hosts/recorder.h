#pragma once

#include "interface/tapevine_dispatch.h"
#include "platform/ole/com_ptr.h"
#include "platform/ole/dispatch_client.h"

#include <QString>

#include <memory>

class IOleControl;
class QWidget;

// Tapevine1: the recorder control, created by class identifier from the module in the program
// folder and driven only by dispatch identifier. Releasing it destroys the control, which
// completes a recording still running.
class Tapevine1
{
public:
    // The recorder's dispatch identifiers, as Tapevine1::FileName and so on.
    using enum DTapevine::Member;

    // Creates the control on site (the main window) with its defaults; null with the reason in
    // error when the module or the class cannot be had.
    static std::unique_ptr<Tapevine1> create(const QString &moduleFile, QWidget *site,
                                             QString *error);
    // The module file the program uses: libtapevine.so in the program folder.
    static QString moduleInProgramFolder();

    ~Tapevine1();
    Tapevine1(const Tapevine1 &) = delete;
    Tapevine1 &operator=(const Tapevine1 &) = delete;

    DispatchClient &dispatch() { return m_client; }
    // Recording, read by dispatch; false when the read fails.
    bool recording();

private:
    Tapevine1(IDispatch *dispatch, ole::ComPtr<IOleControl> control);

    DispatchClient m_client;
    ole::ComPtr<IOleControl> m_control;
};
