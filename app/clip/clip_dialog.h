#pragma once

#include <QDialog>
#include <QString>

class QRadioButton;

// Save Selection as Clip: says what is about to be saved and under which description, and asks
// whether the clip is levelled for broadcast or kept as recorded. Opens with the choice made
// last; Save keeps the choice for next time.
class ClipDialog : public QDialog
{
    Q_OBJECT
public:
    // `seconds`: the selection's length as the read-outs show it; `description`: the clip's.
    ClipDialog(const QString &seconds, const QString &description, QWidget *parent = nullptr);

    bool levelled() const;
    void setLevelled(bool level);

    QRadioButton *const optLevel;
    QRadioButton *const optAsRecorded;

    void accept() override;
};
