// Calls dragged out of the list: what the drag carries for a row, which calls are not offered,
// and a drag run through the grid leaving the call where and as it was.
#include "tests/app/calllog/call_log_fixture.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>

#include <functional>

namespace {

using CallDragTest = CallLogTest;

const QString Described = QStringLiteral("Caller One» 960717143005 µ45230.wav");
const QString BeingRecorded = QStringLiteral("NEW » 960717143006 .wav");

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(CallDragTest, ADraggedCallCarriesItsFileUrlAndItsPath)
{
    addCall(Described);
    addCall(QStringLiteral("Zulu» 960717143007 µ1000.wav"));
    start();
    const std::unique_ptr<QMimeData> data = grid->rowDragData(0);
    ASSERT_NE(data, nullptr);
    const QString path = pathOf(Described);
    EXPECT_TRUE(data->formats().contains(QStringLiteral("text/uri-list")));
    EXPECT_TRUE(data->formats().contains(QStringLiteral("text/plain")));
    // The name's UTF-8 percent-encoded: spaces, "»" (C2 BB) and "µ" (C2 B5).
    const QByteArray uris = data->data(QStringLiteral("text/uri-list"));
    EXPECT_TRUE(uris.startsWith("file://" + QUrl::toPercentEncoding(program.path(), "/")))
        << uris.constData();
    EXPECT_TRUE(uris.endsWith("/Calls/Caller%20One%C2%BB%20960717143005%20%C2%B545230.wav\r\n"))
        << uris.constData();
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_EQ(data->urls().front().toLocalFile(), path);
    EXPECT_EQ(data->text(), path);
    // The other row carries its own call.
    const std::unique_ptr<QMimeData> other = grid->rowDragData(1);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->text(), pathOf(QStringLiteral("Zulu» 960717143007 µ1000.wav")));
}

TEST_F(CallDragTest, ARowNamingNoCallCarriesNothing)
{
    start();
    EXPECT_EQ(grid->rowDragData(0), nullptr);
    addCall(Described);
    start();
    for (int row : {-1, 1, 2})
        EXPECT_EQ(grid->rowDragData(row), nullptr) << row;
}

TEST_F(CallDragTest, TheCallBeingRecordedIsNotOffered)
{
    addCall(Described);
    addCall(BeingRecorded);
    start();
    ASSERT_EQ(log->callList().at(1).CallFileName, BeingRecorded);
    struct Case
    {
        const char *what;
        std::function<void()> recorderState;
        bool describedOffered;
        bool startNameOffered;
    };
    const Case cases[] = {
        {"not recording", [] {}, true, true},
        {"recording",
         [this] { recorder.properties[RecorderHost::Recording] = Variant::fromBool(true); }, true,
         false},
        {"Recording cannot be read",
         [this] { recorder.refusedGets.insert(RecorderHost::Recording); }, true, false},
        {"no recorder", [this] { hosts.recorder = nullptr; }, true, false},
    };
    for (const Case &c : cases) {
        recorder.properties[RecorderHost::Recording] = Variant::fromBool(false);
        recorder.refusedGets.clear();
        hosts.recorder = &recorderHost;
        c.recorderState();
        EXPECT_EQ(grid->rowDragData(0) != nullptr, c.describedOffered) << c.what;
        EXPECT_EQ(grid->rowDragData(1) != nullptr, c.startNameOffered) << c.what;
    }
}

TEST_F(CallDragTest, ADragLeavesTheCallWhereAndAsItWas)
{
    addCall(Described, 2000);
    addCall(QStringLiteral("Zulu» 960717143007 µ1000.wav"));
    start();
    const QStringList names = folderNames();
    const QByteArray bytes = fileBytes(pathOf(Described));
    ASSERT_FALSE(bytes.isEmpty());

    // Pressed on the call and pulled away: the offscreen platform ends the drag at once, as a
    // drop on nothing ends.
    grid->Refresh();
    grid->show();
    QWidget *viewport = grid->view()->viewport();
    const QPoint at = grid->view()->visualRect(grid->view()->model()->index(0, 1)).center();
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    const QPoint away = at + QPoint(0, 3 * QApplication::startDragDistance());
    QMouseEvent move(QEvent::MouseMove, away, viewport->mapToGlobal(away), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, away);
    // The drag that ran, gone once the events it left are handled.
    const QDrag *drag = grid->findChild<QDrag *>();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->mimeData()->text(), pathOf(Described));
    EXPECT_EQ(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(grid->findChild<QDrag *>(), nullptr);

    EXPECT_EQ(folderNames(), names);
    EXPECT_EQ(fileBytes(pathOf(Described)), bytes);
    EXPECT_EQ(descriptions(), (QStringList{QStringLiteral("Caller One"), QStringLiteral("Zulu")}));
    // The press picked the call, which is open; the pull opened no other.
    EXPECT_EQ(grid->CurrentRow(), 0);
    EXPECT_EQ(openCall(), pathOf(Described));
}

} // namespace
