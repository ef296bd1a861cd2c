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
    Delete,
    CopyPath,
};

// The menu of a row: Play and Save Selection as Clip... with Ctrl+S (both enabled only when
// `canPlay`), Rename with Enter, the key that starts the same edit, Delete... with Ctrl+D, and
// Copy path. The keys are shown beside their actions only: the grid and the main window handle
// them themselves, and the menu takes none of them from them.
std::unique_ptr<QMenu> makeCallRowMenu(bool canPlay);

// The action of the menu's entry; none for anything else, or no entry picked.
std::optional<CallRowAction> callRowAction(const QAction *picked);
