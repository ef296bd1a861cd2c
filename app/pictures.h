#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

// The program's own pictures, drawn at the size they are shown at.
QPixmap splashLogo(const QSize &size);
QPixmap makerLogo(const QSize &size);
QIcon windowIcon();
