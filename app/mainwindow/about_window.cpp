/*
 * Builds the whole About dialog in its constructor: a fixed-size window with three child labels
 * for the product text, the contact lines and the logo. Sizes and places are given in twips and
 * converted to pixels. The dialog owns the labels, so they go when it does.
 */
#include "app/mainwindow/about_window.h"

#include "app/pictures.h"
#include "app/twips.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

AboutWindow::AboutWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("About"));
    // Closing frees the dialog, so it must be made with new, and a pointer kept to it is no longer
    // valid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(twipsToPixels(4845), twipsToPixels(4095));
    // Without a primary screen the window is left unplaced. On a screen 1920 wide starting at 0, a
    // dialog 320 wide would go to x = 800.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    setWindowTitle(QStringLiteral("About ") + QCoreApplication::applicationName());

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(twipsRect(90, 120, 4665, 2685));
    // A child label paints no background of its own by default; without this the grey below would
    // not show.
    lblInfo->setAutoFillBackground(true);
    QPalette grey = lblInfo->palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    lblInfo->setPalette(grey);
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont info(QStringLiteral("MS Sans Serif"));
    info.setStyleHint(QFont::SansSerif);
    info.setPointSizeF(9.75);
    lblInfo->setFont(info);
    // Name and version are read once, here, so main() has to set them before this window is made.
    lblInfo->setText(
        QStringLiteral("%1\nVersion %2\n\nThe call recorder for broadcast studios.\n\n"
                       "Copyright \u00A9 1997 Orvane Broadcast Systems. "
                       "All rights reserved.")
            .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));

    lblnumbers = new QLabel(this);
    lblnumbers->setObjectName(QStringLiteral("lblnumbers"));
    lblnumbers->setGeometry(twipsRect(90, 3000, 2655, 945));
    lblnumbers->setText(QStringLiteral("Telephone 555-0110\nFax 555-0111\n"
                                       "E-mail help@example.com\nWeb www.example.com"));

    imgOrvaneLogo = new QLabel(this);
    imgOrvaneLogo->setObjectName(QStringLiteral("imgOrvaneLogo"));
    const QRect logo = twipsRect(2910, 3540, 1875, 465);
    imgOrvaneLogo->setGeometry(logo);
    imgOrvaneLogo->setPixmap(makerLogo(logo.size()));
}
