/*
 * Builds the page from the stored settings and writes changes back as they are made, with no
 * confirming step between. The constructor fills the controls first and connects their signals
 * last, so showing the stored values writes nothing. Two store methods serve the trash and the
 * clip hand-over; each gathers its whole group from what the controls hold at that moment,
 * whichever of them changed. They log a failed write and leave the controls as set, whereas browse
 * shows a new folder only once it is stored.
 */
#include "app/settings/folders_tab.h"

#include "app/log_categories.h"
#include "app/settings/calls_folder_setting.h"
#include "app/settings/setting_keys.h"
#include "app/settings/trash_settings.h"
#include "app/twips.h"
#include "platform/settings_store/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The chooser used when the constructor is given none. A cancelled dialog returns an empty string,
// which browse takes as no choice.
QString askTheDesktop(QWidget *parent, const QString &current)
{
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Calls Folder"), current);
}

// A caption on the left of a row, naming the control it stands before.
void addCaption(QWidget *page, const QString &text, QWidget *control, int top)
{
    auto *caption = new QLabel(text, page);
    caption->setGeometry(twipsRect(240, top, 2520, 300));
    // The buddy makes the & in a caption work: Alt+K in "&Keep trashed calls for" moves the focus
    // to the days box.
    caption->setBuddy(control);
}

// The range also bounds what is set from code: setValue pulls a number below least or above
// MostDays to the nearer end.
QSpinBox *addDays(QWidget *page, const QString &name, int least, int top)
{
    auto *days = new QSpinBox(page);
    days->setObjectName(name);
    days->setRange(least, TrashSettings::MostDays);
    days->setSuffix(QStringLiteral(" days"));
    days->setGeometry(twipsRect(2880, top, 1185, 300));
    return days;
}

// The order matters: an entry's index here is its index in the combo box, and storeHandOver looks
// the text to store up by it.
const QString HandOverChoices[] = {QStringLiteral("Off"), QStringLiteral("FLAC"),
                                   QStringLiteral("MP3")};

QString readClipSetting(const QString &key)
{
    return settings_store::ReadSetting(setting_keys::Application, setting_keys::Clip, key)
        .trimmed();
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

    // Within this class the name means the line edit and hides the free function CallsFolder
    // declared with the folder setting.
    CallsFolder = new QLineEdit(chosenCallsFolder(programFolder).path, this);
    CallsFolder->setObjectName(QStringLiteral("CallsFolder"));
    CallsFolder->setReadOnly(true);
    // Shows a long path from its beginning rather than its end.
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
    // The count must match the array above; the notes land at 1500 and 1800 twips.
    for (int i = 0; i < 2; ++i) {
        auto *note = new QLabel(lines[i], this);
        note->setGeometry(twipsRect(240, 1500 + 300 * i, 5625, 285));
    }

    const TrashSettings trash = ReadTrashSettings();
    TrashDays = addDays(this, QStringLiteral("TrashDays"), 1, 2100);
    TrashDays->setValue(trash.keepDays);
    addCaption(this, QStringLiteral("&Keep trashed calls for"), TrashDays, 2100);
    chkAgeOut = new QCheckBox(QStringLiteral("&Trash old calls after"), this);
    chkAgeOut->setObjectName(QStringLiteral("chkAgeOut"));
    chkAgeOut->setGeometry(twipsRect(240, 2430, 2520, 300));
    AgeOutDays = addDays(this, QStringLiteral("AgeOutDays"), 1, 2430);
    AgeOutDays->setAccessibleName(QStringLiteral("Trash calls not kept after"));
    // An age of 0 stands for off, so no separate flag is stored.
    chkAgeOut->setChecked(trash.ageOutDays > 0);
    // Off, the age shown is the one the box would start from.
    AgeOutDays->setValue(trash.ageOutDays > 0 ? trash.ageOutDays : 30);
    // Set by hand, as the toggled signal that keeps the two in step is connected only further
    // down.
    AgeOutDays->setEnabled(chkAgeOut->isChecked());

    HandOver = new QComboBox(this);
    HandOver->setObjectName(QStringLiteral("HandOver"));
    for (const QString &choice : HandOverChoices)
        HandOver->addItem(choice);
    HandOver->setGeometry(twipsRect(1800, 2760, 960, 300));
    addCaption(this, QStringLiteral("&Hand clips over"), HandOver, 2760);
    // What the clip saver takes for a hand-over, in any case; anything else is off.
    const QString stored = readClipSetting(setting_keys::HandOver);
    // Starts past "Off": the combo box made its first entry current when it was added, so a text
    // that matches nothing leaves index 0. A stored "flac" selects 1.
    for (int i = 1; i < HandOver->count(); ++i)
        if (stored.compare(HandOverChoices[i], Qt::CaseInsensitive) == 0)
            HandOver->setCurrentIndex(i);
    HandOverFolder = new QLineEdit(readClipSetting(setting_keys::HandOverFolder), this);
    HandOverFolder->setObjectName(QStringLiteral("HandOverFolder"));
    HandOverFolder->setAccessibleName(QStringLiteral("Hand-over folder"));
    HandOverFolder->setPlaceholderText(QStringLiteral("Hand-over folder"));
    HandOverFolder->setGeometry(twipsRect(2880, 2760, 2985, 300));

    connect(btnBrowse, &QPushButton::clicked, this, &FoldersTab::browse);
    connect(TrashDays, &QSpinBox::valueChanged, this, &FoldersTab::storeTrash);
    connect(AgeOutDays, &QSpinBox::valueChanged, this, &FoldersTab::storeTrash);
    // The box already holds its new state when this signal arrives, so storeTrash reads the right
    // one.
    connect(chkAgeOut, &QCheckBox::toggled, this, [this](bool on) {
        AgeOutDays->setEnabled(on);
        storeTrash();
    });
    connect(HandOver, &QComboBox::currentIndexChanged, this, &FoldersTab::storeHandOver);
    // Comes on Enter or when the field loses the focus, so a half-typed path is not stored at each
    // key.
    connect(HandOverFolder, &QLineEdit::editingFinished, this, &FoldersTab::storeHandOver);
}

void FoldersTab::storeTrash()
{
    // Unticked, the box stores 0 whatever number is shown: 45 days switched off are not
    // remembered, and a page built from that 0 starts at 30 again.
    const TrashSettings trash{TrashDays->value(), chkAgeOut->isChecked() ? AgeOutDays->value() : 0};
    if (!StoreTrashSettings(trash))
        qCWarning(lcSettings) << "the trash's days could not be saved";
}

void FoldersTab::storeHandOver()
{
    using namespace setting_keys;
    // Class members are found before names from the using directive, so HandOver alone is the
    // combo box and the key needs its namespace spelled out.
    const int choice = HandOver->currentIndex();
    // "Off" writes an empty format, but the folder is written all the same.
    const settings_store::WriteResult written = settings_store::WriteSettings(
        Application,
        {{Clip, setting_keys::HandOver, choice > 0 ? HandOverChoices[choice] : QString()},
         {Clip, setting_keys::HandOverFolder, HandOverFolder->text().trimmed()}});
    if (!written.saved())
        qCWarning(lcSettings).noquote()
            << "the clip hand-over could not be saved:" << written.error;
}

void FoldersTab::browse()
{
    const QString picked = m_chooser(this, CallsFolder->text());
    // An empty pick ends here before anything is written, and a failed write leaves the field on
    // the folder it showed before.
    if (picked.isEmpty() || !storeCallsFolder(picked))
        return;
    CallsFolder->setText(picked);
    CallsFolder->setCursorPosition(0);
}
