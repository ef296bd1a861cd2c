#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

// A message box the call log shows: its icon, title, text, buttons and default button.
struct CallLogMessage
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;

    friend bool operator==(const CallLogMessage &, const CallLogMessage &) = default;
};

// Shows a message and gives the button the operator answered with. The call log asks through
// one, so that tests can answer in its place.
using CallLogAsker = std::function<QMessageBox::StandardButton(const CallLogMessage &)>;

// The box for a message, application-modal over parent.
std::unique_ptr<QMessageBox> makeMessageBox(const CallLogMessage &message, QWidget *parent);

// The asker of the running program: the box, shown modally over parent until answered.
// A box whose parent goes away while it is open ends as if closed unanswered.
CallLogAsker messageBoxAsker(QWidget *parent);

// Shows a message that wants no answer. The call log tells through one what the operator may
// read when it suits, so that tests can read it in the operator's place.
using CallLogTeller = std::function<void(const CallLogMessage &)>;

// The teller of the running program: the box over parent, not modal, so that the operator works
// on meanwhile; closing it removes it.
CallLogTeller messageBoxTeller(QWidget *parent);
