/*
 * Asks the system for the host name at each call.
 */
#include "app/calllog/studio_host.h"

#include "app/log_categories.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

QByteArray studioHostName()
{
    // The last byte is withheld from gethostname(), so a name cut to fit still ends in zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        qCWarning(lcCallLog) << "cannot read the host name:" << std::strerror(errno);
        return QByteArrayLiteral("unknown");
    }
    return QByteArray(name);
}
