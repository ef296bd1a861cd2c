/*
 * Carries a window's position and size to and from the settings store, converting between the
 * widget's pixels and the stored twips. Restoring reads and applies one value at a time, so an
 * unreadable one does not stop the next. Saving writes the same four keys, built from the tag and
 * the edge's name.
 */
#include "app/settings/window_placement.h"

#include "app/settings/setting_keys.h"
#include "app/settings/settings_step.h"
#include "app/twips.h"
#include "platform/settings_store/settings_store.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// The default stands in for a missing key, so an empty result means the stored text is no number.
std::optional<int> readPlacement(const QString &tag, const char *edge, int defaultTwips)
{
    const QString key = tag + QLatin1String(edge);
    const QString text = settings_store::ReadSetting(setting_keys::Application,
                                                     setting_keys::Display, key, defaultTwips);
    const std::optional<int> twips = storedNumber(text);
    if (!twips)
        qCDebug(lcSettings) << key << "is not a number:" << text;
    return twips;
}

void writePlacement(const QString &tag, const char *edge, int twips)
{
    const QString key = tag + QLatin1String(edge);
    if (!settings_store::WriteSetting(setting_keys::Application, setting_keys::Display, key,
                                      QString::number(twips)))
        qCDebug(lcSettings) << key << "could not be saved";
}

QSize screenTwips(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->geometry().size() : QSize();
    return QSize(pixelsToTwips(pixels.width()), pixelsToTwips(pixels.height()));
}

} // namespace

void RestoreWindowPosition(QWidget *window, const QString &tag)
{
    const QSize screen = screenTwips(window);
    // A screen 15360 twips high and a window of 4710 give (15360 - 4710) / 2 = 5325.
    const int centredTop = (screen.height() - pixelsToTwips(window->height())) / 2;
    // move() sets both coordinates, so the current x is passed back to change the top alone.
    if (const std::optional<int> top = readPlacement(tag, "Top", centredTop))
        window->move(window->x(), twipsToPixels(*top));
    const int centredLeft = (screen.width() - pixelsToTwips(window->width())) / 2;
    if (const std::optional<int> left = readPlacement(tag, "Left", centredLeft))
        window->move(twipsToPixels(*left), window->y());
}

void RestoreWindowSize(QWidget *window, const QString &tag, int defaultWidth, int defaultHeight)
{
    if (const std::optional<int> width = readPlacement(tag, "Width", defaultWidth))
        window->resize(twipsToPixels(*width), window->height());
    // width() is now the width just restored, so this keeps it.
    if (const std::optional<int> height = readPlacement(tag, "Height", defaultHeight))
        window->resize(window->width(), twipsToPixels(*height));
}

void SaveWindowPosition(QWidget *window, const QString &tag)
{
    // y() and x() include the window frame, as move() does, so saving and restoring does not shift
    // the window by its title bar.
    writePlacement(tag, "Top", pixelsToTwips(window->y()));
    writePlacement(tag, "Left", pixelsToTwips(window->x()));
}

void SaveWindowSize(QWidget *window, const QString &tag)
{
    writePlacement(tag, "Width", pixelsToTwips(window->width()));
    writePlacement(tag, "Height", pixelsToTwips(window->height()));
}
