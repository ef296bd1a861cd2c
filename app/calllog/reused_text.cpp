/*
 * Overwrites a text in place unless its storage is shared, where writing would allocate anyway.
 */
#include "app/calllog/reused_text.h"

#include <algorithm>

void assignText(QString &to, QStringView from)
{
    if (!to.isDetached() || to.capacity() < from.size()) {
        to = from.toString();
        return;
    }
    to.resize(from.size());
    std::copy(from.begin(), from.end(), to.begin());
}
