/*
 * Builds Qt widgets from a dialog template, either as a modal frame or as a page inside another
 * widget. Both entry points set the template's font first, because the outer size and then
 * addItems convert dialog units with the font the widget carries by then. The caller picks the
 * form by the function it calls; the template's child flag is not read here.
 */
#include "platform/ole/dialog_template.h"

#include "platform/ole/dialog_units.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace {

QFont templateFont(const DialogTemplate &dialog)
{
    QFont font = dialogFont();
    if (!dialog.fontName.isEmpty())
        font.setFamily(dialog.fontName);
    font.setPointSize(dialog.fontPoints);
    return font;
}

// Items become children of widget, which deletes them. Whatever is not static text becomes a
// default button; id 1 accepts the dialog only when owner is given, and a page passes null.
void addItems(const DialogTemplate &dialog, QWidget *widget, QDialog *owner)
{
    const QFont font = widget->font();
    for (const DialogItem &item : dialog.items) {
        const QRect at = dialogUnitsToPixels(font, item.units);
        if (item.kind == DialogItem::StaticText) {
            auto *label = new QLabel(item.text, widget);
            label->setObjectName(QStringLiteral("item%1").arg(item.id));
            label->setGeometry(at);
        } else {
            auto *button = new QPushButton(item.text, widget);
            button->setObjectName(QStringLiteral("item%1").arg(item.id));
            button->setGeometry(at);
            button->setDefault(true);
            if (owner && item.id == 1)
                QObject::connect(button, &QPushButton::clicked, owner, &QDialog::accept);
        }
    }
}

} // namespace

QDialog *createDialog(const DialogTemplate &dialog, QWidget *parent)
{
    auto *box =
        new QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    box->setModal(true);
    box->setWindowTitle(dialog.caption);
    box->setFont(templateFont(dialog));
    const QRect at = dialogUnitsToPixels(box->font(), dialog.units);
    box->setFixedSize(at.size());
    // A window moves in screen coordinates, so the template's offset counts from the parent's
    // corner there, or from the screen origin without a parent.
    const QPoint origin = parent ? parent->mapToGlobal(QPoint()) : QPoint();
    box->move(origin + at.topLeft());
    addItems(dialog, box, box);
    return box;
}

QWidget *createChildDialog(const DialogTemplate &dialog, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setFont(templateFont(dialog));
    page->setFixedSize(dialogUnitsToPixels(page->font(), dialog.units).size());
    addItems(dialog, page, nullptr);
    return page;
}
