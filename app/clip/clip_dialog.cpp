/*
 * Builds the dialog that asks how a clip is saved, and remembers the answer. The two radio buttons
 * share one parent and so exclude each other, which lets a single checked state carry the whole
 * choice. The constructor checks the button for the stored choice; accept() stores the current one
 * before the dialog closes, while Cancel stores nothing.
 */
#include "app/clip/clip_dialog.h"

#include "app/clip/clip_gain.h"
#include "app/clip/clip_settings.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString number(double value)
{
    return QLocale().toString(value, 'f', 0);
}

} // namespace

ClipDialog::ClipDialog(const QString &seconds, const QString &description, QWidget *parent)
    : QDialog(parent),
      optLevel(new QRadioButton(
          QStringLiteral("&Level for broadcast: %1 LUFS, true peak at most %2 dBTP")
              .arg(number(clip::TargetLufs), number(clip::CeilingDbtp)),
          this)),
      optAsRecorded(new QRadioButton(QStringLiteral("&As recorded"), this))
{
    setObjectName(QStringLiteral("ClipDialog"));
    setWindowTitle(QStringLiteral("Save Selection as Clip"));

    // Both texts go in with one arg() call, so a description that itself holds "%1" or "%2" is
    // shown as it is.
    auto *what = new QLabel(QStringLiteral("Saves %1 s of the open call as a new call, \"%2\".")
                                .arg(seconds, description),
                            this);
    what->setObjectName(QStringLiteral("lblWhat"));
    what->setWordWrap(true);

    optLevel->setObjectName(QStringLiteral("optLevel"));
    optAsRecorded->setObjectName(QStringLiteral("optAsRecorded"));
    const QString why =
        QStringLiteral("One gain for the whole clip brings it to %1 LUFS. Where the call's peaks "
                       "would then pass %2 dBTP, the gain stops short, and the clip is quieter "
                       "than %1 LUFS.")
            .arg(number(clip::TargetLufs), number(clip::CeilingDbtp));
    optLevel->setToolTip(why);
    optAsRecorded->setToolTip(QStringLiteral("The clip's samples are the call's, unchanged."));
    auto *note = new QLabel(why, this);
    note->setObjectName(QStringLiteral("lblLevelNote"));
    note->setWordWrap(true);
    note->setIndent(20);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    // Save reaches this class's accept() although the base's is named here, as accept() is
    // virtual.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addSpacing(6);
    layout->addWidget(optLevel);
    layout->addWidget(note);
    layout->addWidget(optAsRecorded);
    layout->addSpacing(6);
    layout->addWidget(buttons);
    setFixedWidth(420);

    setLevelled(ReadClipLevelling());
}

bool ClipDialog::levelled() const
{
    return optLevel->isChecked();
}

// Checks the wanted button and lets the exclusion clear the other; unchecking the checked one
// would have no effect. Nothing is stored until accept().
void ClipDialog::setLevelled(bool level)
{
    (level ? optLevel : optAsRecorded)->setChecked(true);
}

void ClipDialog::accept()
{
    SaveClipLevelling(levelled());
    QDialog::accept();
}
