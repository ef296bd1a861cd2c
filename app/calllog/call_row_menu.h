#pragma once

#include <memory>
#include <optional>

class QAction;
class QMenu;

// What the menu of a call grid row offers, in the order it shows them.
enum class CallRowAction {
    Play,
    SaveClip,
    Rename,
    Keep,
    Delete,
    Restore,
    CopyPath,
};

// The menu of a row: Play and Save Selection as Clip... with Ctrl+S (both enabled only when
// `canPlay`), Rename with Enter, the key that starts the same edit, Keep, checked when the call
// is `kept`, Delete... with Ctrl+D, which moves the call to the trash, Restore from Trash...,
// and Copy path. The keys are shown beside their actions only: the grid and the main window
// handle them themselves, and the menu takes none of them from them.
std::unique_ptr<QMenu> makeCallRowMenu(bool canPlay, bool kept);

// The action of the menu's entry; none for anything else, or no entry picked.
std::optional<CallRowAction> callRowAction(const QAction *picked);
