/*
 * Keeps up to two marks in the order they were pressed; the caption and the file stretch sort them
 * only when read, so the stored pair still tells which press came last.
 */
#include "app/transport/recording_marks.h"

#include "app/format_seconds.h"

#include <algorithm>

RecordingMarks::Placed RecordingMarks::mark(quint32 recordMs)
{
    // Only a lone mark in is completed; with no marks, or with both set, the press falls through
    // and begins a new pair.
    if (m_in && !m_out) {
        m_out = recordMs;
        return Placed::Out;
    }
    m_in = recordMs;
    m_out.reset();
    return Placed::In;
}

void RecordingMarks::clear()
{
    m_in.reset();
    m_out.reset();
}

QString RecordingMarks::caption() const
{
    if (!m_in)
        return QString();
    if (!m_out)
        return QStringLiteral("Mark %1 \u2013").arg(FormatSeconds(qint32(*m_in)));
    const auto [first, last] = std::minmax(*m_in, *m_out);
    return QStringLiteral("Mark %1 \u2013 %2")
        .arg(FormatSeconds(qint32(first)), FormatSeconds(qint32(last)));
}

QString RecordingMarks::spoken(Placed placed) const
{
    if (placed == Placed::In || !m_in || !m_out)
        return m_in ? QStringLiteral("Mark in at %1 seconds").arg(FormatSeconds(qint32(*m_in)))
                    : QString();
    // Subtracts the smaller from the larger, since an unsigned difference would wrap if the mark
    // out were the earlier.
    const quint32 length = *m_out >= *m_in ? *m_out - *m_in : *m_in - *m_out;
    return QStringLiteral("Mark out at %1 seconds, %2 seconds")
        .arg(FormatSeconds(qint32(*m_out)), FormatSeconds(qint32(length)));
}

std::optional<MarkedPart> markedPart(const RecordingMarks &marks, quint32 leadInMs, quint32 fileMs)
{
    if (!marks.in())
        return std::nullopt;
    const auto inFile = [&](quint32 recordMs) {
        // Summed in 64 bits, then capped: with a lead-in of 2000 and a file of 30000, a mark at
        // 12300 becomes 14300 and one at 29000 becomes 30000.
        return qint32(std::min<quint64>(quint64(recordMs) + leadInMs, fileMs));
    };
    if (!marks.out())
        return MarkedPart{inFile(*marks.in()), std::nullopt};
    const auto [first, last] = std::minmax(*marks.in(), *marks.out());
    return MarkedPart{inFile(first), inFile(last)};
}
