#pragma once

#include "app/calllog/format_call_date.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QLocale>
#include <QString>

class CallLibrary;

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

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QString text(int row, int column) const;
    QString spokenText(int row, int column) const;

    const CallLibrary &m_library;
    QHash<QString, QString> m_secondsNotes;
    CallDateFormatter m_dates;
    QLocale m_locale;
};
