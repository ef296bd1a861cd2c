#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The good part of a call, marked while it records: the first press marks where it starts, the
// second where it ends, and a third starts a new pair in place of the first. The times are the
// record time's, in milliseconds since the recorder reported recording, as the operator sees
// them run; the call file may begin earlier, with the pre-roll.
class RecordingMarks
{
public:
    enum class Placed { In, Out };

    // A press at a record time: a mark in where no pair is open, else the mark out.
    Placed mark(quint32 recordMs);
    void clear();

    const std::optional<quint32> &in() const { return m_in; }
    const std::optional<quint32> &out() const { return m_out; }

    // What the panel shows of the marks, the earlier first: "Mark 12.3 – 20.1", "Mark 12.3 –"
    // while only the start is marked, empty for no marks.
    QString caption() const;
    // What a listener hears of the last press: where the mark stands and, for a mark out, how
    // long the marked part is.
    QString spoken(Placed placed) const;

private:
    std::optional<quint32> m_in;
    std::optional<quint32> m_out;
};

// A stretch of a call file, in milliseconds from its start.
struct MarkedPart
{
    qint32 start = 0;
    // Where only the start was marked, none: the part runs to the call's end.
    std::optional<qint32> end;

    friend bool operator==(const MarkedPart &, const MarkedPart &) = default;
};

// The marks as a stretch of the call file that begins leadInMs before record time 0 and holds
// fileMs: both moved by the lead-in, taken in order, and kept inside the file. None without a
// mark.
std::optional<MarkedPart> markedPart(const RecordingMarks &marks, quint32 leadInMs, quint32 fileMs);
