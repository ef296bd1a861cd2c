// The property frame a control shows for its Properties verb: one tab per page, Apply and OK
// reaching every page, and each page released with the frame.
#include "platform/ole/ole_control.h"
#include "platform/ole/ole_property_page.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

const CLSID firstPage = *GUID::fromString(QStringLiteral("{0F0F0F0F-0000-4000-8000-000000000001}"));
const CLSID secondPage =
    *GUID::fromString(QStringLiteral("{0F0F0F0F-0000-4000-8000-000000000002}"));
const IID sketchInterface =
    *GUID::fromString(QStringLiteral("{0F0F0F0F-0000-4000-8000-0000000000FF}"));

// Counts the live control and pages made with it, which lets the test see when each page is
// released.
ModuleCount module;

class SketchPage final : public OlePropertyPage
{
public:
    // The counter belongs to the control that makes the page, so the control has to outlive it.
    SketchPage(const QString &caption, int *applied)
        : OlePropertyPage(module, caption, QSize(100, 40)), m_applied(applied)
    {
    }

private:
    void DoDataExchange(bool saving) override
    {
        // The exchange can run in either direction; only a saving one counts as an apply.
        if (saving)
            ++*m_applied;
    }

    int *m_applied;
};

// A control with two pages and nothing else.
class Sketch final : public OleControl
{
public:
    Sketch() : OleControl(module, sketchInterface) {}

    // Both pages add to this one number, so a single apply that reaches them both raises it by 2.
    int applied = 0;

    HRESULT GetIDOfName(const QString &, DISPID *) override { return DISP_E_UNKNOWNNAME; }

private:
    HRESULT invokeMember(DISPID, InvokeKind, const std::vector<Variant> &, Variant *) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    void DoPropExchange(PropertyExchange &) override {}
    void OnDraw(QPainter *, const QRect &) override {}
    std::uint32_t miscStatus() const override { return 0; }
    std::vector<CLSID> propertyPages() const override { return {firstPage, secondPage}; }
    // The new page passes to the caller. An id other than firstPage gets the second page.
    IPropertyPage *createPropertyPage(const CLSID &page) override
    {
        return new SketchPage(
            page == firstPage ? QStringLiteral("First") : QStringLiteral("Second"), &applied);
    }
    QString userTypeName() const override { return QStringLiteral("Sketch"); }
};

TEST(OlePropertyFrame, HoldsEveryPageWhileItLivesAndReleasesThemWithIt)
{
    ASSERT_TRUE(module.idle());
    // Held by a bare pointer and given up through Release() at the end, after the frame and its
    // pages are gone.
    auto *control = new Sketch;
    {
        std::unique_ptr<QDialog> frame(control->createPropertyFrame(nullptr));
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("Sketch Properties"));
        auto *tabs = frame->findChild<QTabWidget *>();
        ASSERT_TRUE(tabs);
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("First"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Second"));
        EXPECT_EQ(module.count(), 3) << "the control and its two pages";

        auto *buttons = frame->findChild<QDialogButtonBox *>();
        ASSERT_TRUE(buttons);
        buttons->button(QDialogButtonBox::Apply)->click();
        // One save for each of the two pages. OK then saves both again, though nothing changed in
        // between, which makes 4.
        EXPECT_EQ(control->applied, 2);
        buttons->button(QDialogButtonBox::Ok)->click();
        EXPECT_EQ(control->applied, 4);
        // OK closes the dialog but does not destroy it; the pages go only when the unique_ptr
        // leaves this block, and the count drops from 3 to 1.
        EXPECT_EQ(module.count(), 3) << "a closed frame still holds its pages";
    }
    EXPECT_EQ(module.count(), 1) << "the pages went with the frame";
    control->Release();
    EXPECT_TRUE(module.idle());
}

} // namespace
