#pragma once

#include <QString>
#include <QStringView>

// Writes `from` over `to`: in the storage `to` has where that is its own and large enough,
// else in new storage of just the size needed. A list rebuilt from a full folder after every
// change writes its texts so, rather than freeing and making four texts a call each time.
void assignText(QString &to, QStringView from);
