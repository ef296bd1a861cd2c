#pragma once

#include "app/calllog/format_call_date.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QLocale>
#include <QString>

class CallLibrary;
class KeepMarks;

// What the description cell of a call marked to keep ends with, for the eye and for a screen
// reader alike.
inline const QString KeptMark = QStringLiteral(" (kept)");

// The call library as the grid shows it, one row per call: the description, the date and time
// (with a note for a call still waiting in the spool), and the seconds with one decimal and two
// spaces, or, for a call that keeps a selection, the kept part's seconds beside the whole
// ("12.3 / 60.0", said as words to a screen reader). A cell's text is made when it is read, from
// the entry itself, so that a full folder is held once. It follows the library's changes by itself.
class CallListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CallListModel(const CallLibrary &library, QObject *parent = nullptr);

    // What the seconds cell of a call shows in place of its length, by the call's file name,
    // until the next change of the list: none for the call being recorded here, "REC  " for
    // one another studio is recording. Given after every change.
    void setSecondsNotes(QHash<QString, QString> notes);
    // The marks of the kept calls, whose description cells end with KeptMark; null for none.
    void setKeepMarks(const KeepMarks *marks) { m_marks = marks; }
    // The mark of the call at row changed.
    void keepMarksChanged(std::size_t row);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;
    QString spokenText(int row, int column) const;

    const CallLibrary &m_library;
    const KeepMarks *m_marks = nullptr;
    QHash<QString, QString> m_secondsNotes;
    CallDateFormatter m_dates;
    QLocale m_locale;
};
