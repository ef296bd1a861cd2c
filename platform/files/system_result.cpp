/*
 * Puts a stored errno value into words and logs them unquoted, leaving the stream's own settings
 * as they were.
 */
#include "platform/files/system_result.h"

#include <QDebug>

#include <cstring>

namespace files {

QString SystemError::reason() const
{
    return QString::fromLocal8Bit(std::strerror(m_code));
}

QDebug operator<<(QDebug debug, SystemError error)
{
    const QDebugStateSaver saver(debug);
    debug.noquote() << error.reason();
    return debug;
}

} // namespace files
