#include "app/calllog/call_log_message.h"

#include <QPointer>

std::unique_ptr<QMessageBox> makeMessageBox(const CallLogMessage &message, QWidget *parent)
{
    auto box = std::make_unique<QMessageBox>(message.icon, message.title, message.text,
                                             message.buttons, parent);
    box->setWindowModality(Qt::ApplicationModal);
    // A description is shown as typed; one that looks like markup is not rendered as such.
    box->setTextFormat(Qt::PlainText);
    if (message.defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(message.defaultButton);
    return box;
}

CallLogAsker messageBoxAsker(QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](const CallLogMessage &message) {
        // Held by a guarded pointer: the box is its parent's child, and a parent destroyed
        // while the box runs its loop takes the box with it.
        QPointer<QMessageBox> box = makeMessageBox(message, owner).release();
        const int answer = box->exec();
        if (!box)
            return QMessageBox::NoButton;
        delete box;
        return QMessageBox::StandardButton(answer);
    };
}

CallLogTeller messageBoxTeller(QWidget *parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](const CallLogMessage &message) {
        // A child of its parent, it goes with the parent too.
        QMessageBox *box = makeMessageBox(message, owner).release();
        box->setWindowModality(Qt::NonModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    };
}
