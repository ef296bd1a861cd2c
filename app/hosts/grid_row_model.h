#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringView>

#include <vector>

// The rows behind the call grid: plain texts, one vector of cells per row, with no item object
// per cell, so that a folder of a hundred thousand calls lists quickly. Rows are appended in
// batches: appendRow() only stores the row, and the view hears of all rows stored since the
// last batch at once, when commitRows() runs (called by the grid before it reads or moves,
// and at the next turn of the event loop in any case).
class GridRowModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit GridRowModel(QObject *parent = nullptr);

    // Cells of one row from its text: cells are separated by TAB; a row with fewer cells than
    // columns has empty cells at the end, and cells beyond the last column are dropped.
    static std::vector<QString> splitRow(QStringView line, int columnCount);

    void setColumns(int count);
    int columns() const { return static_cast<int>(m_columns.size()); }

    QString caption(int column) const { return m_columns[column].caption; }
    void setCaption(int column, const QString &caption);
    bool locked(int column) const { return m_columns[column].locked; }
    void setLocked(int column, bool locked) { m_columns[column].locked = locked; }
    // 0 left, 1 right, 2 centred; any other value shows as left.
    int alignment(int column) const { return m_columns[column].alignment; }
    void setAlignment(int column, int alignment);

    // Whether the description column takes edits at all (the grid's DescriptionSwitch).
    void setEditingAllowed(bool allowed) { m_editingAllowed = allowed; }

    void removeAllRows();
    void appendRow(QStringView line);
    // Tells the view of the rows appended since the last batch.
    void commitRows();

    // A cell of a shown row; empty beyond the cells the row has.
    QString cell(int row, int column) const;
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
    void cellEdited(int row, int column);

private:
    struct ColumnInfo
    {
        QString caption;
        bool locked = false;
        int alignment = 0;
    };

    std::vector<ColumnInfo> m_columns;
    // All rows, those the view knows of first: rows from m_shown on wait for commitRows().
    std::vector<std::vector<QString>> m_rows;
    int m_shown = 0;
    bool m_commitQueued = false;
    bool m_editingAllowed = true;
};
