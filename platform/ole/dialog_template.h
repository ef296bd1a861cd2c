#pragma once

#include <QRect>
#include <QString>

#include <vector>

class QDialog;
class QWidget;

// A dialog described the way a module stores it: positions and sizes in dialog units of the
// dialog's font, and its items.
struct DialogItem
{
    enum Kind { StaticText, DefaultPushButton };
    Kind kind;
    int id; // 1 is OK: a button with it accepts the dialog
    QRect units;
    QString text;
};

struct DialogTemplate
{
    QString caption;
    QRect units;
    QString fontName;
    int fontPoints = 8;
    bool child = false; // a child dialog (a property page) rather than a modal frame
    std::vector<DialogItem> items;
};

// A modal dialog built from the template, placed by its units relative to its parent; the
// caller owns it.
QDialog *createDialog(const DialogTemplate &dialog, QWidget *parent);
// A child dialog's content: a widget of the template's size holding its items.
QWidget *createChildDialog(const DialogTemplate &dialog, QWidget *parent);
