#pragma once

#include <QString>

#include <optional>
#include <set>

// What a call file on the server's own disk holds, for the tests of several studios: whether
// it is whole (the 44-byte header the recorder writes, its sizes those of the file, readable by
// libsndfile) and whose signal it holds. Each studio's capture delivers a square wave of a
// level of its own, so the sample sizes in a file tell which studios' audio it holds: one
// level in a call recorded by one studio, more when two recorders wrote one file.
struct CallContents
{
    // Why the file is not a whole call; none when it is.
    std::optional<QString> fault;
    long long frames = 0;
    // The sizes of its samples (their absolute values, on the 16-bit scale).
    std::set<int> levels;
};

CallContents readCall(const QString &path);

// Which of levels (the studios', in order) a sample size stands for, the 8-bit formats'
// rounding allowed for; -1 for none.
int studioOfLevel(int level, const std::initializer_list<int> &levels);
