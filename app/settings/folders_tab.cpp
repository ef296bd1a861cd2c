#include "app/settings/folders_tab.h"

#include "app/settings/calls_folder_setting.h"
#include "app/twips.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString askTheDesktop(QWidget *parent, const QString &current)
{
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Calls Folder"), current);
}

} // namespace

FoldersTab::FoldersTab(const QString &programFolder, FolderChooser chooser, QWidget *parent)
    : QWidget(parent), m_chooser(chooser ? std::move(chooser) : FolderChooser(askTheDesktop))
{
    setObjectName(QStringLiteral("Folders"));
    // Placed in twips from the page's corner, as the other pages are.
    auto *heading = new QLabel(QStringLiteral("Calls Folder"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    QPalette blue = heading->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    heading->setPalette(blue);
    heading->adjustSize();
    heading->move(twipsToPixels(2400), twipsToPixels(300));

    CallsFolder = new QLineEdit(chosenCallsFolder(programFolder).path, this);
    CallsFolder->setObjectName(QStringLiteral("CallsFolder"));
    CallsFolder->setReadOnly(true);
    CallsFolder->setCursorPosition(0);
    CallsFolder->setGeometry(twipsRect(240, 870, 4320, 315));
    // The heading is the field's caption: a screen reader names the field by it.
    heading->setBuddy(CallsFolder);
    btnBrowse = new QPushButton(QStringLiteral("Browse..."), this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setGeometry(twipsRect(4680, 870, 1185, 315));

    const QString lines[] = {
        QStringLiteral("Calls are recorded to, listed from and played from here."),
        QStringLiteral("A folder picked with Browse... is used from the next start."),
    };
    for (int i = 0; i < 2; ++i) {
        auto *note = new QLabel(lines[i], this);
        note->setGeometry(twipsRect(240, 1500 + 300 * i, 5625, 285));
    }

    connect(btnBrowse, &QPushButton::clicked, this, &FoldersTab::browse);
}

void FoldersTab::browse()
{
    const QString picked = m_chooser(this, CallsFolder->text());
    if (picked.isEmpty() || !storeCallsFolder(picked))
        return;
    CallsFolder->setText(picked);
    CallsFolder->setCursorPosition(0);
}
