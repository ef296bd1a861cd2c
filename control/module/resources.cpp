/*
 * Holds the module's resources as code, looked up by numeric identifier. Strings, the picture and
 * the dialog templates are made anew for each call, and an unknown identifier gives an empty
 * value; the version record is a single shared constant.
 */
#include "control/module/resources.h"

#include <QColor>
#include <QList>

namespace {

// The control's picture: a cassette with its two reels and a red recording stripe.
const char *const TapevinePicture[] = {
    "16 15 6 1",        "  c #C0C0C0",      ". c #000000",      "+ c #808080",
    "@ c #FFFFFF",      "# c #800000",      "$ c #FF0000",      "                ",
    " .............. ", " .@@@@@@@@@@@@. ", " .@##########@. ", " .@#@@@##@@@#@. ",
    " .@#@..#.@..#@. ", " .@#@@@##@@@#@. ", " .@##########@. ", " .@@@@@@@@@@@@. ",
    " .@@++++++++@@. ", " .@+$$$$$$$$+@. ", " .@++++++++++@. ", " .............. ",
    "                ", "                ",
};

// The sixteen colours of the classic palette.
QList<QRgb> sixteenColours()
{
    // Each of the picture's six colours has an exact entry here, so loadBitmap's conversion alters
    // none of them.
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

DialogTemplate aboutBox()
{
    DialogTemplate d;
    d.caption = QStringLiteral("About Tapevine Control");
    // The items below must fit into 260 by 55: the lowest text ends at 42 + 11 = 53 and the button
    // at 220 + 32 = 252.
    d.units = QRect(34, 22, 260, 55);
    d.fontName = QStringLiteral("MS Sans Serif");
    d.fontPoints = 8;
    d.items = {
        {DialogItem::StaticText, -1, QRect(37, 5, 170, 8),
         QStringLiteral("Tapevine Control, Version 1.0")},
        {DialogItem::StaticText, -1, QRect(37, 17, 170, 8),
         QStringLiteral("Copyright \u00A9 1996, Morlanix and Quillon Audio")},
        {DialogItem::DefaultPushButton, 1, QRect(220, 10, 32, 14), QStringLiteral("OK")},
        {DialogItem::StaticText, -1, QRect(37, 42, 167, 11),
         QStringLiteral("Morlanix: telephone 555-0142, fax 555-0143")},
        {DialogItem::StaticText, -1, QRect(37, 32, 149, 8),
         QStringLiteral("Quillon Audio: telephone 555-0178")},
    };
    return d;
}

DialogTemplate propertyPage()
{
    DialogTemplate d;
    // CTapevinePropPage takes its page size from this rectangle too, so changing 250 by 62 also
    // resizes the page.
    d.units = QRect(0, 0, 250, 62);
    d.fontName = QStringLiteral("MS Sans Serif");
    d.fontPoints = 8;
    d.child = true;
    return d;
}

} // namespace

QString loadString(int id)
{
    // Strings, bitmaps and dialogs are numbered separately: 1 is both a string and the picture,
    // and 101 both the caption and the page's dialog.
    switch (id) {
    case IDS_TAPEVINE:
        return QStringLiteral("Tapevine Control");
    case IDS_TAPEVINE_PPG:
        return QStringLiteral("Tapevine Property Page");
    case IDS_TAPEVINE_PPG_CAPTION:
        return QStringLiteral("General");
    }
    return {};
}

QImage loadBitmap(int id)
{
    if (id != IDB_TAPEVINE)
        return {};
    // QImage parses the XPM text; passing the table fixes the palette and its order instead of
    // leaving them to the conversion.
    return QImage(TapevinePicture).convertToFormat(QImage::Format_Indexed8, sixteenColours());
}

DialogTemplate loadDialog(int id)
{
    switch (id) {
    case IDD_ABOUTBOX_TAPEVINE:
        return aboutBox();
    case IDD_PROPPAGE_TAPEVINE:
        return propertyPage();
    }
    return {};
}

const VersionInfo &versionInfo()
{
    // Initialized by position, so the values must keep the order of VersionInfo's members; two
    // neighbouring strings exchanged by mistake would still compile.
    static const VersionInfo info{
        {1, 0, 0, 1},
        {1, 0, 0, 1},
        QStringLiteral("1.0.001"),
        QStringLiteral("1.0.001"),
        QString(),
        QStringLiteral("TAPEVINE OLE Control DLL"),
        QStringLiteral("TAPEVINE"),
        QStringLiteral("Copyright \u00A9 1996 Morlanix"),
        QString(),
        QStringLiteral("TAPEVINE.DLL"),
        QStringLiteral("TAPEVINE"),
        QString(),
        0x0409,
        0x04B0,
    };
    return info;
}
