#pragma once

#include <QByteArray>

// This machine's host name, as the leases and the rename lock name their holder: "unknown",
// with a warning, where the system cannot tell it.
QByteArray studioHostName();
