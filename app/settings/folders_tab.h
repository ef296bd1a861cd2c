#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

// The Options dialog's "Folders" page: the calls folder the program works on, shown read-only,
// and Browse..., which stores the folder picked as the [Folders] Calls entry at once. The
// program takes a new folder at its next start: the recorder, the list and the player all work
// on one folder for a whole run.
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

private:
    void browse();

    FolderChooser m_chooser;
};
