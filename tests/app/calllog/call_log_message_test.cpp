// The message boxes of a deletion as the operator meets them: the box made from a message,
// and the real asker answered from the keyboard.
#include "app/calllog/call_log_message.h"
#include "tests/app/calllog/qt_printers.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const CallLogMessage Question{QMessageBox::Question, QStringLiteral("Confirm Log Delete"),
                              QStringLiteral("Are you sure you want to permanently delete Bravo?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes};
const CallLogMessage Refusal{
    QMessageBox::Warning, QStringLiteral("Ondavox"),
    QStringLiteral("Files cannot be deleted while Playback is in progress."), QMessageBox::Ok,
    QMessageBox::Ok};

TEST(CallLogMessage, TheBoxShowsTheMessage)
{
    for (const CallLogMessage &message : {Question, Refusal}) {
        QWidget parent;
        const std::unique_ptr<QMessageBox> box = makeMessageBox(message, &parent);
        EXPECT_EQ(box->icon(), message.icon);
        EXPECT_EQ(box->windowTitle(), message.title);
        EXPECT_EQ(box->text(), message.text);
        EXPECT_EQ(box->standardButtons(), message.buttons);
        EXPECT_EQ(box->defaultButton(), box->button(message.defaultButton));
        EXPECT_EQ(box->parentWidget(), &parent);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        // Plain text: a description is shown as typed, never read as markup.
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
    }
}

// Answers the box that opens next with a key, once it is up.
void answerNextBoxWith(Qt::Key key)
{
    QTimer::singleShot(0, [key] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, key);
    });
}

TEST(CallLogMessage, TheAskerGivesTheButtonAnswered)
{
    struct Case
    {
        CallLogMessage message;
        Qt::Key key;
        QMessageBox::StandardButton answer;
    };
    for (const Case &c : {Case{Question, Qt::Key_Return, QMessageBox::Yes},
                          Case{Question, Qt::Key_Escape, QMessageBox::No},
                          Case{Question, Qt::Key_N, QMessageBox::No},
                          Case{Refusal, Qt::Key_Return, QMessageBox::Ok},
                          Case{Refusal, Qt::Key_Escape, QMessageBox::Ok}}) {
        QWidget parent;
        parent.show();
        answerNextBoxWith(c.key);
        EXPECT_EQ(messageBoxAsker(&parent)(c.message), c.answer)
            << c.message.text.toStdString() << " key " << c.key;
        EXPECT_TRUE(parent.findChildren<QMessageBox *>().isEmpty());
    }
}

TEST(CallLogMessage, ABoxWhoseParentGoesAwayEndsUnanswered)
{
    auto *parent = new QWidget;
    parent->show();
    const CallLogAsker ask = messageBoxAsker(parent);
    QTimer::singleShot(0, [parent] { delete parent; });
    EXPECT_EQ(ask(Question), QMessageBox::NoButton);
    // The asker outlives its parent and still asks, without one.
    answerNextBoxWith(Qt::Key_Return);
    EXPECT_EQ(ask(Question), QMessageBox::Yes);
}

// A note is shown without holding anything up, and goes once it is closed.
TEST(CallLogMessage, TheTellerShowsANoteAndGoesOn)
{
    const CallLogMessage note{QMessageBox::Information, QStringLiteral("Ondavox"),
                              QStringLiteral("A note."), QMessageBox::Ok, QMessageBox::Ok};
    QWidget parent;
    parent.show();
    messageBoxTeller (&parent)(note);
    const QList<QMessageBox *> boxes = parent.findChildren<QMessageBox *>();
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox *box = boxes.front();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(box->text(), note.text);
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(parent.findChildren<QMessageBox *>().isEmpty());
}

} // namespace
