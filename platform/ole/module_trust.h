#pragma once

#include <QString>

#include <optional>

#include <sys/types.h>

// Whether a module file that the class registry names may be loaded into this process. The
// registry outlives what it names: a build registered from a scratch folder that is later
// deleted leaves a path that anyone may fill. So a registered module is loaded only when the
// file, the folder that holds it and the folder its registered name lies in all belong to the
// user or to root and are writable by nobody else, and the file is a regular file.
namespace ole {

// nullopt when the module at path may be loaded by user (this process's user, or another for
// tests); otherwise why not. path must name an existing file.
std::optional<QString> registeredModuleRefusal(const QString &path, uid_t user);

} // namespace ole
