#pragma once

#include "control/module/module.h"
#include "control/tapevine_ctrl.h"
#include "platform/ole/dispatch_client.h"

#include <memory>

// A control made the way containers make it, through the module's factory, with the pointer
// to its class for what a test must look at directly. Released when the holder goes.
struct CreatedControl
{
    CreatedControl()
    {
        void *object = nullptr;
        controlFactory().CreateInstance(nullptr, IID_IDispatch, &object);
        dispatch = static_cast<IDispatch *>(object);
        ctrl = static_cast<CTapevineCtrl *>(dispatch);
        void *site = nullptr;
        dispatch->QueryInterface(IID_IOleControl, &site);
        control = static_cast<IOleControl *>(site);
        control->InitNew();
        client = std::make_unique<DispatchClient>(dispatch);
    }
    ~CreatedControl()
    {
        client.reset();
        control->Release();
        dispatch->Release();
    }
    CreatedControl(const CreatedControl &) = delete;
    CreatedControl &operator=(const CreatedControl &) = delete;

    IDispatch *dispatch = nullptr;
    IOleControl *control = nullptr;
    CTapevineCtrl *ctrl = nullptr;
    std::unique_ptr<DispatchClient> client;
};
