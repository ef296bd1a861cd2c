#pragma once

#include <QString>
#include <QStringView>

// Descriptions compared without regard to case are compared in upper case, as
// QString::toUpper() makes it. Most descriptions are ASCII, where upper case maps a to z and
// nothing else, so these do that in place and fall back on toUpper() for other text, whose
// mappings can change its length (ß gives SS).

// The text in upper case, written over `key` in its storage where that is large enough.
void upperCaseInto(QString &key, QStringView text);

// Whether the text in upper case is `upper`.
bool equalsInUpperCase(QStringView text, QStringView upper);
