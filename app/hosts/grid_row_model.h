#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

// The rows behind the call grid: plain texts, each row kept as the one text it was added with
// and where its cells lie in it, with no item object or text per cell, so that a folder of a
// hundred thousand calls lists quickly and a cell's text is made only when it is read. Rows
// are appended in
// batches: appendRow() only stores the row, and the view hears of all rows stored since the
// last batch at once, when commitRows() runs (called by the grid before it reads or moves,
// and at the next turn of the event loop in any case).
class GridRowModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridRowModel(QObject *parent = nullptr);

    void setColumns(int count);
    int columns() const { return static_cast<int>(m_columns.size()); }

    QString caption(int column) const { return m_columns[column].caption; }
    void setCaption(int column, const QString &caption);
    bool locked(int column) const { return m_columns[column].locked; }
    void setLocked(int column, bool locked) { m_columns[column].locked = locked; }
    // 0 left, 1 right, 2 centred; any other value shows as left.
    int alignment(int column) const { return m_columns[column].alignment; }
    void setAlignment(int column, int alignment);

    // The unit a screen reader says after a column's cells ("seconds"); none by default.
    void setUnit(int column, const QString &unit) { m_columns[column].unit = unit; }

    // Whether the description column takes edits at all (the grid's DescriptionSwitch).
    void setEditingAllowed(bool allowed) { m_editingAllowed = allowed; }

    void removeAllRows();
    // A row from its text: cells are separated by TAB; a row with fewer cells than columns has
    // empty cells at the end, and cells beyond the last column are dropped. The text is kept
    // as it is given, shared with the caller's.
    void appendRow(const QString &line);
    // A row from its cells, each kept whole whatever it holds, a TAB too; as with appendRow()
    // missing cells are empty and cells beyond the last column are dropped.
    void appendCells(std::initializer_list<QStringView> cells);
    // Tells the view of the rows appended since the last batch.
    void commitRows();

    // Puts the rows of a table model in place of all the rows, their cells (its display texts)
    // asked of it whenever they are read and kept nowhere, so that a list the program holds
    // anyway is not held twice; rows appended afterwards follow them. The rows follow the
    // source's resets and changes; a reset drops the rows appended and the cells written.
    // Cells written (setCell(), an edit) are kept and shown in place of the source's until then.
    // The source must outlive its use here, until the rows are removed.
    void setRowSource(const QAbstractItemModel *source);

    // A cell of a shown row; empty beyond the cells the row has.
    QString cell(int row, int column) const;
    // A cell as a screen reader reads it: its text (or the words the row source gives for it as
    // Qt::AccessibleTextRole) and its column's unit.
    QString spokenCell(int row, int column) const;
    // A shown row as a screen reader reads it: its spoken cells, separated by commas. Each cell
    // tells it as its description, so the row is heard from whichever cell has the focus.
    QString rowReading(int row) const;
    // Writes a cell as the program does: no cellEdited().
    void setCell(int row, int column, const QString &text);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The editor's way in: stores the text and, when it changed, reports cellEdited().
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // An editor committed a new text into a cell.
    void cellEdited(int row, int column, const QString &text);

private:
    struct ColumnInfo
    {
        QString caption;
        QString unit;
        bool locked = false;
        int alignment = 0;
    };

    // A cell: where its text lies in its row's text.
    struct Span
    {
        qsizetype from = 0;
        qsizetype length = 0;
    };
    // A row: its text, and its cells as the spans m_spans holds from `first` on.
    struct Row
    {
        QString text;
        std::size_t first = 0;
        int cells = 0;
    };

    // Has the view hear of the rows appended once the program's handler has returned.
    void queueCommit();

    // The cell of a stored row: row counted among the stored rows.
    QString storedCell(int row, int column) const;

    std::vector<ColumnInfo> m_columns;
    // Drops the rows appended and the cells written, and the source when `source` is null.
    void dropRows();
    void followSource(const QAbstractItemModel *source);

    // Rows 0 to m_sourceRows - 1 come from m_source; the stored rows follow them.
    int m_sourceRows = 0;
    const QAbstractItemModel *m_source = nullptr;
    QList<QMetaObject::Connection> m_sourceConnections;
    // Cells of the source's rows written since, by row and column.
    std::map<std::pair<int, int>, QString> m_written;
    // All rows, those the view knows of first: rows from m_shown on wait for commitRows().
    std::vector<Row> m_rows;
    std::vector<Span> m_spans;
    int m_shown = 0;
    bool m_commitQueued = false;
    bool m_editingAllowed = true;
};
