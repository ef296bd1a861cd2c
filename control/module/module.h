#pragma once

#include "platform/ole/module_count.h"
#include "platform/ole/object_factory.h"

#include <QString>

#include <array>

// The module's own objects: its count of live objects and locks, and its two class factories
// on one module-wide list.
ModuleCount &moduleCount();
ObjectFactory &pageFactory();
ObjectFactory &controlFactory();
const std::array<ObjectFactory *, 2> &moduleFactories();

// The file this code was loaded from.
QString modulePath();

// What the four exports answer.
HRESULT canUnloadNow();
HRESULT getClassObject(const CLSID *clsid, const IID *iid, void **object);
HRESULT registerServer();
HRESULT unregisterServer();
