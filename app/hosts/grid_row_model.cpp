#include "app/hosts/grid_row_model.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>

GridRowModel::GridRowModel(QObject *parent) : QAbstractTableModel(parent) {}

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
    // Only the cell count is cut; the row's text and spans stay as they are. From 5 columns to 3,
    // a row of 5 cells keeps 3, and its later spans are no longer reached.
    for (Row &row : m_rows)
        row.cells = std::min(row.cells, count);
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
    // An empty table has no last row to name, so nothing is announced.
    if (m_sourceRows + m_shown > 0)
        emit dataChanged(index(0, column), index(m_sourceRows + m_shown - 1, column),
                         {Qt::TextAlignmentRole});
}

void GridRowModel::removeAllRows()
{
    beginResetModel();
    followSource(nullptr);
    dropRows();
    endResetModel();
}

void GridRowModel::setRowSource(const QAbstractItemModel *source)
{
    beginResetModel();
    followSource(source);
    dropRows();
    endResetModel();
}

void GridRowModel::dropRows()
{
    m_rows.clear();
    m_spans.clear();
    m_shown = 0;
    m_written.clear();
    m_sourceRows = m_source ? std::max(m_source->rowCount(), 0) : 0;
}

void GridRowModel::followSource(const QAbstractItemModel *source)
{
    for (const QMetaObject::Connection &connection : m_sourceConnections)
        disconnect(connection);
    m_sourceConnections.clear();
    m_source = source;
    if (!source)
        return;
    // Only resets and changes of cells: the program's lists are rebuilt whole.
    m_sourceConnections = {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { beginResetModel(); }),
        connect(source, &QAbstractItemModel::modelReset, this,
                [this] {
                    dropRows();
                    endResetModel();
                }),
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                    const int last = std::min(to.column(), columns() - 1);
                    if (from.column() <= last && from.row() < m_sourceRows)
                        emit dataChanged(index(from.row(), from.column()),
                                         index(std::min(to.row(), m_sourceRows - 1), last), roles);
                }),
        connect(source, &QObject::destroyed, this, [this] { removeAllRows(); }),
    };
}

void GridRowModel::appendRow(const QString &line)
{
    Row &row = m_rows.emplace_back();
    row.text = line;
    row.first = m_spans.size();
    qsizetype from = 0;
    // The bound is <=, so a TAB at the very end still yields a last empty cell, and an empty line
    // yields one empty cell. "a\t\tb" gives the spans (0,1), (2,0) and (3,1).
    while (row.cells < columns() && from <= line.size()) {
        qsizetype tab = line.indexOf(u'\t', from);
        if (tab < 0)
            tab = line.size();
        m_spans.push_back(Span{from, tab - from});
        ++row.cells;
        from = tab + 1;
    }
    queueCommit();
}

void GridRowModel::appendCells(std::initializer_list<QStringView> cells)
{
    Row &row = m_rows.emplace_back();
    row.first = m_spans.size();
    qsizetype length = 0;
    for (const QStringView cell : cells)
        length += cell.size();
    row.text.reserve(length);
    for (const QStringView cell : cells) {
        if (row.cells == columns())
            break;
        // The span is taken before the text is added, so the current length is the cell's start.
        // The cells "a\tb" and "c" become the text "a\tbc" with spans (0,3) and (3,1); no
        // separator is needed.
        m_spans.push_back(Span{row.text.size(), cell.size()});
        row.text += cell;
        ++row.cells;
    }
    queueCommit();
}

void GridRowModel::queueCommit()
{
    // Rows added by the program without a read or a refresh after them still show: the view
    // hears of them once the program's handler has returned to the event loop.
    if (!m_commitQueued) {
        m_commitQueued = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the commit, so that rows appended by a listener during it can queue
            // another.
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
    // With 10 source rows, 2 stored rows shown and 5 stored in all, the view is told of rows 12 to
    // 14. m_shown must change between the begin and end calls, as rowCount() is computed from it.
    beginInsertRows(QModelIndex(), m_sourceRows + m_shown, m_sourceRows + all - 1);
    m_shown = all;
    endInsertRows();
}

QString GridRowModel::cell(int row, int column) const
{
    if (row < 0 || column < 0 || column >= columns())
        return {};
    if (row < m_sourceRows) {
        const auto written = m_written.find({row, column});
        if (written != m_written.end())
            return written->second;
        return column < m_source->columnCount()
                   ? m_source->index(row, column).data(Qt::DisplayRole).toString()
                   : QString();
    }
    return storedCell(row - m_sourceRows, column);
}

QString GridRowModel::storedCell(int row, int column) const
{
    if (row < 0 || row >= m_shown || column < 0)
        return {};
    const Row &r = m_rows[row];
    if (column >= r.cells)
        return {};
    const Span &span = m_spans[r.first + std::size_t(column)];
    // An empty cell stays a null text.
    return span.length > 0 ? r.text.mid(span.from, span.length) : QString();
}

void GridRowModel::setCell(int row, int column, const QString &text)
{
    if (row < 0 || row >= m_sourceRows + m_shown || column < 0 || column >= columns())
        return;
    if (row < m_sourceRows) {
        m_written[{row, column}] = text;
        const QModelIndex at = index(row, column);
        emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
        return;
    }
    // The view's number is kept for the change signal, since row is renumbered to index m_rows.
    const int shownRow = row;
    row -= m_sourceRows;
    // The row's text is made anew from its cells, the new one in its place; its spans are
    // rewritten where they are, or added at the end when the row gains cells.
    Row &r = m_rows[row];
    const int cells = std::max(r.cells, column + 1);
    // All texts are read before any span or count changes, because storedCell() depends on both.
    // Writing "xy" to column 1 of "a\tb\tc" leaves the text "axyc" with spans (0,1), (1,2) and
    // (3,1).
    std::vector<QString> texts;
    for (int c = 0; c < cells; ++c)
        texts.push_back(c == column ? text : storedCell(row, c));
    if (cells > r.cells) {
        // The next row's spans may follow directly, so a longer row cannot grow in place. Its old
        // spans stay unused until the rows are cleared.
        r.first = m_spans.size();
        m_spans.resize(m_spans.size() + std::size_t(cells));
        r.cells = cells;
    }
    QString joined;
    for (int c = 0; c < cells; ++c) {
        m_spans[r.first + std::size_t(c)] = Span{joined.size(), texts[c].size()};
        joined += texts[c];
    }
    r.text = joined;
    const QModelIndex at = index(shownRow, column);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

int GridRowModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_sourceRows + m_shown;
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
    // Each cell is read once, by its own text; a column too narrow for it shows it whole in
    // its tooltip.
    case Qt::AccessibleTextRole:
        return spokenCell(index.row(), index.column());
    case Qt::ToolTipRole:
        return cell(index.row(), index.column()).trimmed();
    default:
        return {};
    }
}

QString GridRowModel::spokenCell(int row, int column) const
{
    // The padding that lines the figures up is not read out; a source row may say its cell in
    // words of its own where the shown text reads badly aloud.
    QString text;
    if (row >= 0 && row < m_sourceRows && column >= 0 && column < m_source->columnCount() &&
        m_written.find({row, column}) == m_written.end())
        text = m_source->index(row, column).data(Qt::AccessibleTextRole).toString();
    if (text.isEmpty())
        text = cell(row, column).trimmed();
    const QString &unit = m_columns[column].unit;
    return text.isEmpty() || unit.isEmpty() ? text : text + u' ' + unit;
}

QString GridRowModel::rowReading(int row) const
{
    QStringList cells;
    // Blank cells keep their place, so the commas still mark the columns.
    for (int column = 0; column < columns(); ++column)
        cells << spokenCell(row, column);
    return cells.join(QStringLiteral(", "));
}

QVariant GridRowModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < columns())
        return m_columns[section].caption;
    // Row headers and the other roles keep Qt's default answers.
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
    emit cellEdited(index.row(), index.column(), text);
    return true;
}
