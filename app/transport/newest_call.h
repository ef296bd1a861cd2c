#pragma once

#include "app/calllog/call_entry.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// A stamp as a number: its twelve digits YYMMDDHHNNSS read as one decimal number, so that a
// later start within one century gives a greater number. A stamp that does not begin with a
// digit, or whose leading digits are more than 64 bits hold, reads as 0.
quint64 stampNumber(QStringView stamp);

// The index of the entry with the greatest stamp number; among equal stamps the first of
// them. Entries whose stamp reads as 0 are never chosen; none when no entry is left.
std::optional<int> NewestCallIndex(const CallList &list);

// The call a recording ended in, to be highlighted and opened: the entry of that file name, or
// the newest call when no entry has it (its name could not be read, or it is gone).
std::optional<int> RecordedCallIndex(const CallList &list, const QString &fileName);
