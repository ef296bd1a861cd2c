#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The Options dialog's "Folders" page: the calls folder the program works on, shown read-only,
// and Browse..., which stores the folder picked as the [Folders] Calls entry at once. The
// program takes a new folder at its next start: the recorder, the list and the player all work
// on one folder for a whole run. Below it, how many days the trash keeps a call, whether and
// after how many days calls not marked to keep go to the trash, and whether clips are handed
// over to the playout system as FLAC or MP3, into which folder; each stored as it is changed,
// as the calls folder is.
class FoldersTab : public QWidget
{
public:
    // Asks for a folder, starting at the one given; empty when the operator picks none.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &current)>;

    // programFolder: where the default calls folder lies. Unset chooser: the desktop's folder
    // dialog.
    explicit FoldersTab(const QString &programFolder, FolderChooser chooser = {},
                        QWidget *parent = nullptr);

    QLineEdit *CallsFolder;
    QPushButton *btnBrowse;
    QSpinBox *TrashDays;
    QCheckBox *chkAgeOut;
    QSpinBox *AgeOutDays;
    // "Off", "FLAC" and "MP3", in that order.
    QComboBox *HandOver;
    QLineEdit *HandOverFolder;

private:
    void browse();
    void storeTrash();
    void storeHandOver();

    FolderChooser m_chooser;
};
