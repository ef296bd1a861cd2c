#include "app/calllog/call_row_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

namespace {

QAction *addEntry(QMenu &menu, const QString &text, CallRowAction action,
                  const QKeySequence &key = {})
{
    // The key after a tab is what the menu shows in its column of keys.
    const QString shown =
        key.isEmpty() ? text : text + u'\t' + key.toString(QKeySequence::NativeText);
    QAction *entry = menu.addAction(shown);
    // Stored as a plain int because callRowAction() takes no other type.
    entry->setData(int(action));
    return entry;
}

} // namespace

std::unique_ptr<QMenu> makeCallRowMenu(bool canPlay, bool kept)
{
    auto menu = std::make_unique<QMenu>();
    addEntry(*menu, QStringLiteral("Play"), CallRowAction::Play)->setEnabled(canPlay);
    addEntry(*menu, QStringLiteral("Save Selection as Clip..."), CallRowAction::SaveClip,
             QKeySequence(Qt::CTRL | Qt::Key_S))
        ->setEnabled(canPlay);
    addEntry(*menu, QStringLiteral("Rename"), CallRowAction::Rename, QKeySequence(Qt::Key_Enter));
    QAction *keep = addEntry(*menu, QStringLiteral("Keep"), CallRowAction::Keep);
    keep->setCheckable(true);
    keep->setChecked(kept);
    addEntry(*menu, QStringLiteral("Delete..."), CallRowAction::Delete,
             QKeySequence(Qt::CTRL | Qt::Key_D));
    addEntry(*menu, QStringLiteral("Restore from Trash..."), CallRowAction::Restore);
    menu->addSeparator();
    addEntry(*menu, QStringLiteral("Copy path"), CallRowAction::CopyPath);
    // The menu opens on its first entry that can be taken, so that a screen reader has an item
    // to read and the arrow keys go on from it. The menu makes no entry current until it is
    // shown, hence after the turn.
    QMenu *shown = menu.get();
    QObject::connect(shown, &QMenu::aboutToShow, shown, [shown] {
        QTimer::singleShot(0, shown, [shown] {
            for (QAction *entry : shown->actions()) {
                if (entry->isEnabled() && !entry->isSeparator()) {
                    shown->setActiveAction(entry);
                    return;
                }
            }
        });
    });
    return menu;
}

std::optional<CallRowAction> callRowAction(const QAction *picked)
{
    // The separator carries no data, and toInt() alone would make that 0, which is Play.
    if (!picked || picked->data().typeId() != QMetaType::Int)
        return std::nullopt;
    return CallRowAction(picked->data().toInt());
}
