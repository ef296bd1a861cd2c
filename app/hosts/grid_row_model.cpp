#include "app/hosts/grid_row_model.h"

#include <QTimer>

#include <algorithm>

GridRowModel::GridRowModel(QObject *parent) : QAbstractTableModel(parent) {}

std::vector<QString> GridRowModel::splitRow(QStringView line, int columnCount)
{
    std::vector<QString> cells(static_cast<std::size_t>(std::max(columnCount, 0)));
    qsizetype from = 0;
    for (auto &cell : cells) {
        if (from > line.size())
            break;
        qsizetype tab = line.indexOf(u'\t', from);
        if (tab < 0)
            tab = line.size();
        // An empty cell stays a null text: no allocation for it.
        if (tab > from)
            cell = line.mid(from, tab - from).toString();
        from = tab + 1;
    }
    return cells;
}

void GridRowModel::setColumns(int count)
{
    const int old = columns();
    if (count == old)
        return;
    if (count > old) {
        beginInsertColumns(QModelIndex(), old, count - 1);
        m_columns.resize(count);
        endInsertColumns();
        return;
    }
    // Cells of removed columns go with them, so that a column added again starts empty.
    beginRemoveColumns(QModelIndex(), count, old - 1);
    m_columns.resize(count);
    for (auto &row : m_rows) {
        if (row.size() > static_cast<std::size_t>(count))
            row.resize(count);
    }
    endRemoveColumns();
}

void GridRowModel::setCaption(int column, const QString &caption)
{
    m_columns[column].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void GridRowModel::setAlignment(int column, int alignment)
{
    m_columns[column].alignment = alignment;
    if (m_shown > 0)
        emit dataChanged(index(0, column), index(m_shown - 1, column), {Qt::TextAlignmentRole});
}

void GridRowModel::removeAllRows()
{
    beginResetModel();
    m_rows.clear();
    m_shown = 0;
    endResetModel();
}

void GridRowModel::appendRow(QStringView line)
{
    m_rows.push_back(splitRow(line, columns()));
    // Rows added by the program without a read or a refresh after them still show: the view
    // hears of them once the program's handler has returned to the event loop.
    if (!m_commitQueued) {
        m_commitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_commitQueued = false;
            commitRows();
        });
    }
}

void GridRowModel::commitRows()
{
    const int all = static_cast<int>(m_rows.size());
    if (all == m_shown)
        return;
    beginInsertRows(QModelIndex(), m_shown, all - 1);
    m_shown = all;
    endInsertRows();
}

QString GridRowModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_shown || column < 0)
        return {};
    const auto &cells = m_rows[row];
    return static_cast<std::size_t>(column) < cells.size() ? cells[column] : QString();
}

void GridRowModel::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_shown || column < 0 || column >= columns())
        return;
    auto &cells = m_rows[row];
    if (cells.size() <= static_cast<std::size_t>(column))
        cells.resize(column + 1);
    cells[column] = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

int GridRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shown;
}

int GridRowModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns();
}

QVariant GridRowModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cell(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        Qt::Alignment horizontal = Qt::AlignLeft;
        if (m_columns[index.column()].alignment == 1)
            horizontal = Qt::AlignRight;
        else if (m_columns[index.column()].alignment == 2)
            horizontal = Qt::AlignHCenter;
        return QVariant::fromValue(int(horizontal | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant GridRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columns())
        return m_columns[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridRowModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the description is ever edited: the other columns come from the file name's stamp
    // and length, which the operator cannot change.
    if (index.column() == 0 && m_editingAllowed && !m_columns[0].locked)
        f |= Qt::ItemIsEditable;
    return f;
}

bool GridRowModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString text = value.toString();
    if (text == cell(index.row(), index.column()))
        return true;
    setCell(index.row(), index.column(), text);
    emit cellEdited(index.row(), index.column());
    return true;
}
