/*
 * Offers the operator a way to free disk space and carries out the answer. offerRoom words the
 * question and passes it to an asker with a callback; roomBoxAsker supplies one that shows a
 * message box. The answer comes later, so the callback checks that the call log and the window
 * still exist before using them.
 */
#include "app/transport/room_offer.h"

#include "app/accessibility/announcer.h"
#include "app/calllog/call_log.h"
#include "app/log_categories.h"
#include "app/settings/trash_settings.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

RoomAsker roomBoxAsker(QWidget *window)
{
    return [window](const QString &text, const QStringList &choices,
                    std::function<void(RoomChoice)> answered) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Ondavox"), text,
                                    QMessageBox::NoButton, window);
        // Nothing waits for the box or keeps a pointer to it once show() has returned, so it
        // deletes itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        std::vector<std::pair<QAbstractButton *, RoomChoice>> buttons;
        // A button's place gives its choice: the first becomes RoomChoice 1, the second 2. The
        // order in which offerRoom lists its choices must therefore match the enum's values.
        for (int i = 0; i < choices.size(); ++i)
            buttons.emplace_back(box->addButton(choices[i], QMessageBox::AcceptRole),
                                 RoomChoice(i + 1));
        box->setEscapeButton(box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole));
        // Starts from NotNow, so Escape or the Not Now button, neither of them in the list, still
        // gives an answer.
        QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answered] {
            RoomChoice choice = RoomChoice::NotNow;
            for (const auto &[button, made] : buttons)
                if (box->clickedButton() == button)
                    choice = made;
            answered(choice);
        });
        box->show();
    };
}

void offerRoom(CallLog &callLog, const RoomAsker &ask, QWidget *window)
{
    // Read once and captured, so that the age acted on is the one the operator was shown even if
    // the setting changes while the box is open.
    const int ageOutDays = ReadTrashSettings().ageOutDays;
    QStringList choices{QStringLiteral("Empty Trash")};
    QString text = QStringLiteral("The disk of the calls folder is low. Emptying the trash frees "
                                  "the room of the calls in it");
    if (ageOutDays > 0) {
        choices << QStringLiteral("Empty Trash and Old Calls");
        text += QStringLiteral("; the calls older than %1 days not marked to keep can go with "
                               "them")
                    .arg(ageOutDays);
    }
    text += u'.';
    // The box outlives neither the call log nor the window it is shown over.
    ask(text, choices,
        [log = QPointer<CallLog>(&callLog), window = QPointer<QWidget>(window),
         ageOutDays](RoomChoice choice) {
            if (!log || choice == RoomChoice::NotNow)
                return;
            // Old calls are aged out before the trash is emptied, so that the same purge takes
            // them too and the message can count them among those removed.
            const int aged =
                choice == RoomChoice::EmptyTrashAndOldCalls ? log->AgeOutCalls(ageOutDays) : 0;
            const TrashPurge purge = log->EmptyTrash(0);
            QString said = QStringLiteral("Removed %1 calls from the trash").arg(purge.removed);
            if (aged > 0)
                said += QStringLiteral(", %1 of them old calls").arg(aged);
            if (purge.held > 0)
                said += QStringLiteral("; %1 still being recorded stay").arg(purge.held);
            if (purge.failed > 0)
                said += QStringLiteral("; %1 could not be removed").arg(purge.failed);
            qCInfo(lcTransport).noquote() << said;
            // The window may have closed while the log lives on: the calls are then still removed
            // and the result logged, only not announced.
            if (window)
                announce(window, said);
        });
}
