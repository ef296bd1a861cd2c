#include "app/calllog/call_list_model.h"

#include "app/calllog/call_library.h"
#include "app/calllog/column_texts.h"
#include "app/calllog/keep_marks.h"

#include <algorithm>

namespace {

constexpr int Columns = 3;

// The length of the part a call keeps; nothing for a start after the end.
qint32 keptLength(const CallEntry &entry)
{
    return std::max(entry.SelectionEnd - entry.SelectionStart, 0);
}

} // namespace

CallListModel::CallListModel(const CallLibrary &library, QObject *parent)
    : QAbstractTableModel(parent), m_library(library)
{
    connect(&library, &CallLibrary::aboutToChange, this, [this] { beginResetModel(); });
    connect(&library, &CallLibrary::changed, this, [this] {
        // The locale as it is now, as the texts were made when the list was shown afresh.
        m_locale = QLocale();
        m_dates = CallDateFormatter(m_locale);
        m_secondsNotes.clear();
        endResetModel();
    });
    connect(&library, &CallLibrary::selectionChanged, this, [this](int row) {
        emit dataChanged(index(row, 2), index(row, 2), {Qt::DisplayRole, Qt::AccessibleTextRole});
    });
}

void CallListModel::setSecondsNotes(QHash<QString, QString> notes)
{
    if (notes.isEmpty() && m_secondsNotes.isEmpty())
        return;
    m_secondsNotes = std::move(notes);
    if (rowCount() > 0)
        emit dataChanged(index(0, 2), index(rowCount() - 1, 2), {Qt::DisplayRole});
}

void CallListModel::keepMarksChanged(std::size_t row)
{
    const QModelIndex cell = index(int(row), 0);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

int CallListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_library.calls().size());
}

int CallListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant CallListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::AccessibleTextRole)
        return spokenText(index.row(), index.column());
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    return text(index.row(), index.column());
}

QString CallListModel::text(int row, int column) const
{
    if (row < 0 || std::size_t(row) >= m_library.calls().size())
        return QString();
    const CallEntry &entry = m_library.calls()[std::size_t(row)];
    switch (column) {
    case 0:
        // A name may hold a TAB: it stays in the description's cell.
        if (m_marks && m_marks->isKept(entry.CallFileName))
            return entry.Description() + KeptMark;
        return entry.Description();
    case 1: {
        const QStringView stamp = entry.stampView();
        const QString date = hasCallDate(stamp) ? m_dates.format(stamp) : QString();
        // Told in the row itself: the call is here, but not yet where the other studios see it.
        return m_library.waitsInSpool(entry.CallFileName)
                   ? date + QStringLiteral(" (waiting for the calls folder)")
                   : date;
    }
    case 2: {
        if (!m_secondsNotes.isEmpty()) {
            const auto note = m_secondsNotes.constFind(entry.CallFileName);
            if (note != m_secondsNotes.constEnd())
                return *note;
        }
        return entry.SelectionKept ? keptLengthText(keptLength(entry), entry.LengthMs, m_locale)
                                   : callLengthText(entry.LengthMs, m_locale);
    }
    default:
        return QString();
    }
}

// What a screen reader says of a cell: the shown text, but for a kept selection's lengths, said
// in words rather than as a slash.
QString CallListModel::spokenText(int row, int column) const
{
    if (column != 2 || row < 0 || std::size_t(row) >= m_library.calls().size())
        return QString();
    const CallEntry &entry = m_library.calls()[std::size_t(row)];
    if (!entry.SelectionKept || m_secondsNotes.contains(entry.CallFileName))
        return QString();
    return keptLengthWords(keptLength(entry), entry.LengthMs, m_locale);
}
