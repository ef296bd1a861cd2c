/*
 * Checks what a user sees of the control: its picture, the About box, the property frame and the
 * resource strings and version. Each dialog is tested in two ways. First it is created directly
 * and inspected without blocking, then it is opened through the control's own entry point, which
 * runs it modally. For the modal runs a zero-delay timer is queued beforehand to look at the
 * dialog and close it, since the call does not return until then.
 */
#include "tests/control/control_fixture.h"

#include "control/module/identifiers.h"
#include "control/module/resources.h"
#include "control/prop_page.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace {

// The search goes through nested widgets as well, and a label without text still adds an entry, so
// the size of the list is the number of labels.
QStringList labelTexts(const QWidget *w)
{
    QStringList texts;
    for (const QLabel *label : w->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

// Distinct colours in an image: a blank one has one.
std::size_t colours(const QImage &image)
{
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            seen.insert(image.pixel(x, y));
    return seen.size();
}

// The target of 24 x 22 is larger than the 16 x 15 bitmap, so a picture drawn unstretched from the
// top left would leave the bottom right corner transparent.
TEST(TapevineAppearance, PictureIsDrawnStretchedOverTheControl)
{
    const QImage bitmap = loadBitmap(IDB_TAPEVINE);
    ASSERT_EQ(bitmap.size(), QSize(16, 15));
    EXPECT_EQ(bitmap.format(), QImage::Format_Indexed8);
    EXPECT_LE(bitmap.colorCount(), 16);

    CreatedControl c;
    QImage image(24, 22, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is read, so that painting is finished
        // and the pixels are final.
        QPainter painter(&image);
        ASSERT_EQ(c.control->Draw(&painter, image.rect()), S_OK);
    }
    EXPECT_GE(colours(image), 4u);
    EXPECT_NE(image.pixel(0, 0), qRgba(0, 0, 0, 0)) << "the picture covers the corners";
    EXPECT_NE(image.pixel(23, 21), qRgba(0, 0, 0, 0));
}

TEST(TapevineAppearance, AboutBoxHoldsItsTexts)
{
    CreatedControl c;
    // Created without a parent, so the unique_ptr is the sole owner.
    std::unique_ptr<QDialog> box(c.ctrl->createAboutBox(nullptr));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Tapevine Control"));
    EXPECT_TRUE(box->isModal());
    const QStringList texts = labelTexts(box.get());
    ASSERT_EQ(texts.size(), 4);
    EXPECT_TRUE(texts.contains(QStringLiteral("Tapevine Control, Version 1.0")));
    // The filter matches part of a text, so this counts the labels that contain it.
    EXPECT_EQ(texts.filter(QStringLiteral("555-01")).size(), 2)
        << texts.join(QLatin1Char('|')).toStdString();
    auto *ok = box->findChild<QPushButton *>();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    // 260 x 55 dialog units: wider than tall, about five to one.
    EXPECT_GT(box->width(), 3 * box->height());

    box->show();
    const QImage shot = box->grab().toImage();
    EXPECT_FALSE(shot.isNull());
    EXPECT_GE(colours(shot), 3u) << "the texts are drawn";
}

TEST(TapevineAppearance, AboutBoxRunsModallyUntilClosed)
{
    CreatedControl c;
    bool shown = false;
    // Must be queued before Invoke, which blocks in the dialog's event loop; that loop is what
    // fires the timer. Capturing shown by reference works because the lambda runs before Invoke
    // returns.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        shown = box && box->windowTitle() == QStringLiteral("About Tapevine Control");
        // If no box came up there is nothing to click, and the check of shown reports it.
        if (box)
            box->findChild<QPushButton *>()->click();
    });
    ExceptionInfo info;
    EXPECT_EQ(c.dispatch->Invoke(-552, InvokeKind::Method, {}, nullptr, &info), S_OK);
    EXPECT_TRUE(shown);
}

TEST(TapevineAppearance, PropertiesVerbShowsTheEmptyGeneralPage)
{
    CreatedControl c;
    // A frame of its own for inspection; DoVerb below opens another one.
    std::unique_ptr<QDialog> frame(c.ctrl->createPropertyFrame(nullptr));
    auto *tabs = frame->findChild<QTabWidget *>();
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
    EXPECT_TRUE(labelTexts(tabs->widget(0)).isEmpty()) << "the page has no controls";
    EXPECT_GT(tabs->widget(0)->width(), 3 * tabs->widget(0)->height()) << "250 x 62 units";
    frame->show();
    EXPECT_FALSE(frame->grab().toImage().isNull());

    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        shown = dialog && dialog->findChild<QTabWidget *>();
        // Rejecting ends the modal loop, without which DoVerb would not return.
        if (dialog)
            dialog->reject();
    });
    EXPECT_EQ(c.control->DoVerb(VerbProperties, nullptr), S_OK);
    EXPECT_TRUE(shown);
}

TEST(TapevineResources, StringsAndVersion)
{
    EXPECT_EQ(loadString(1), QStringLiteral("Tapevine Control"));
    EXPECT_EQ(loadString(2), QStringLiteral("Tapevine Property Page"));
    EXPECT_EQ(loadString(101), QStringLiteral("General"));
    // An id with no string gives an empty text, not an error.
    EXPECT_TRUE(loadString(3).isEmpty());
    const VersionInfo &v = versionInfo();
    // The four numbers and the version text are separate values, 1, 0, 0, 1 against "1.0.001", so
    // a new version has to change both.
    EXPECT_EQ(v.fileVersion, (std::array<std::uint16_t, 4>{1, 0, 0, 1}));
    EXPECT_EQ(v.fileVersionText, QStringLiteral("1.0.001"));
    EXPECT_EQ(v.fileDescription, QStringLiteral("TAPEVINE OLE Control DLL"));
    EXPECT_EQ(v.originalFilename, QStringLiteral("TAPEVINE.DLL"));
    EXPECT_EQ(v.language, 0x0409);
    EXPECT_EQ(v.codePage, 0x04B0);
}

} // namespace
