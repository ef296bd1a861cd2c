#pragma once

#include <QString>

class QWidget;

// A window's position and size between runs, kept in twips under the window's tag in the
// Display section (for the main window, tag "Main": MainTop, MainLeft, MainWidth, MainHeight).
// The position is the window's outer top-left corner; the size is its inside, the extent the
// window's own layout works in. A stored value is applied as it stands, even off the screen; a
// stored text that is not a number leaves that edge or extent as it was.

// Top, then Left. Without a stored value the window is centred on its screen at its current
// size, each difference in whole twips halved with the remainder dropped; so restore the
// position while the window still has its designed size.
void RestoreWindowPosition(QWidget *window, const QString &tag);
// Width, then Height, with the given defaults in twips.
void RestoreWindowSize(QWidget *window, const QString &tag, int defaultWidth, int defaultHeight);
// Top, then Left; then Width, then Height: the window's current values.
void SaveWindowPosition(QWidget *window, const QString &tag);
void SaveWindowSize(QWidget *window, const QString &tag);
