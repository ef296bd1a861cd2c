/*
 * Tests a smart pointer for reference-counted COM-style objects by watching the count of a small
 * object and a flag it sets when it is deleted. The tests take that object through the ways a
 * reference can be gained, passed on or given up, and check the count after the steps that matter.
 * The flag lives in the test and not in the object, so it can still be read after the last
 * release.
 */
#include "platform/ole/com_ptr.h"

#include <gtest/gtest.h>

namespace {

using ole::ComPtr;

// An object that only counts its references, and says when it is gone.
class Counted final : public IDispatch
{
public:
    // The flag is written on deletion, so it has to outlive the object.
    explicit Counted(bool *gone) : m_gone(gone) {}

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        // Answers for two interfaces only, which lets the query test ask for a class factory and
        // be refused.
        if (iid != IID_IUnknown && iid != IID_IDispatch) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IDispatch *>(this);
        // The caller gets a reference of its own and has to release it.
        AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++m_references; }
    std::uint32_t Release() override
    {
        // The count is copied first because the object may delete itself below; reading the member
        // after that would touch freed memory.
        const std::uint32_t left = --m_references;
        if (left == 0) {
            *m_gone = true;
            delete this;
        }
        return left;
    }
    HRESULT Invoke(DISPID, InvokeKind, const std::vector<Variant> &, Variant *,
                   ExceptionInfo *) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT GetIDOfName(const QString &, DISPID *) override { return DISP_E_UNKNOWNNAME; }

    std::uint32_t references() const { return m_references; }

private:
    // Private, so the object can be neither created on the stack nor deleted directly: Release is
    // the one way out.
    ~Counted() = default;

    bool *m_gone;
    // The creator holds the first reference, which is the one that adopt takes over.
    std::uint32_t m_references = 1;
};

// A call that hands out a new reference through an out-parameter, as the loader's do.
HRESULT handOut(Counted *object, void **out)
{
    return object->QueryInterface(IID_IDispatch, out);
}

TEST(OleComPtr, AdoptingTakesTheReferenceAndTheLastHolderReleasesIt)
{
    bool gone = false;
    auto *object = new Counted(&gone);
    {
        // Adopting adds nothing: the count stays at the 1 it was created with.
        ComPtr<IDispatch> first = ComPtr<IDispatch>::adopt(object);
        EXPECT_EQ(object->references(), 1u);
        {
            ComPtr<IDispatch> copy = first;
            EXPECT_EQ(object->references(), 2u);
            ComPtr<IDispatch> moved = std::move(copy);
            // A move passes the reference on, so the count stays at 2 and the source is empty.
            // When the block ends, only the moved-to holder has something to release, which brings
            // it back to 1.
            EXPECT_EQ(object->references(), 2u);
            EXPECT_FALSE(copy);
            EXPECT_EQ(moved.get(), object);
        }
        EXPECT_EQ(object->references(), 1u);
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
}

TEST(OleComPtr, SharingAddsAReferenceOfItsOwn)
{
    bool gone = false;
    auto *object = new Counted(&gone);
    {
        const auto shared = ComPtr<IDispatch>::share(object);
        // One reference for the creator and one for the holder. After the block the creator's is
        // left, and has to be released by hand.
        EXPECT_EQ(object->references(), 2u);
    }
    EXPECT_EQ(object->references(), 1u);
    object->Release();
    EXPECT_TRUE(gone);
    EXPECT_FALSE(ComPtr<IDispatch>::share(nullptr));
}

TEST(OleComPtr, AssigningReleasesWhatWasHeld)
{
    bool firstGone = false, secondGone = false;
    auto held = ComPtr<IDispatch>::adopt(new Counted(&firstGone));
    held = ComPtr<IDispatch>::adopt(new Counted(&secondGone));
    EXPECT_TRUE(firstGone);
    EXPECT_FALSE(secondGone);
    const ComPtr<IDispatch> &same = held;
    // The count is 1 here, so an assignment that released the old object before adding a reference
    // to the new one would delete what it is about to keep.
    held = same; // keeps the object
    EXPECT_FALSE(secondGone);
    held.reset();
    EXPECT_TRUE(secondGone);
    EXPECT_FALSE(held);
}

TEST(OleComPtr, AnOutParameterFillsTheHolderAndReleasesWhatItHeld)
{
    bool gone = false, earlierGone = false;
    auto *object = new Counted(&gone);
    auto held = ComPtr<IDispatch>::adopt(new Counted(&earlierGone));
    // put gives up the earlier object and exposes the empty slot; the call then stores a reference
    // already counted for the holder, taking the count from 1 to 2.
    const HRESULT hr = handOut(object, held.put());
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(earlierGone);
    EXPECT_EQ(held.get(), object);
    EXPECT_EQ(object->references(), 2u);
    // Gives up the creator's reference, so the reset below drops the last one.
    object->Release();
    held.reset();
    EXPECT_TRUE(gone);
}

TEST(OleComPtr, QueryGivesAnotherReferenceOrNothing)
{
    bool gone = false;
    const auto held = ComPtr<IDispatch>::adopt(new Counted(&gone));
    HRESULT hr = E_FAIL;
    {
        const ComPtr<IUnknown> unknown = held.query<IUnknown>(IID_IUnknown, &hr);
        EXPECT_EQ(hr, S_OK);
        ASSERT_TRUE(unknown);
        EXPECT_EQ(static_cast<Counted *>(held.get())->references(), 2u);
    }
    EXPECT_FALSE(held.query<IClassFactory>(IID_IClassFactory, &hr));
    EXPECT_EQ(hr, E_NOINTERFACE);
    EXPECT_EQ(static_cast<Counted *>(held.get())->references(), 1u);
    // An empty holder has no object to ask, so the error code has to come from the holder itself.
    EXPECT_FALSE(ComPtr<IDispatch>().query<IUnknown>(IID_IUnknown, &hr));
    EXPECT_EQ(hr, E_POINTER);
}

TEST(OleComPtr, DetachingHandsTheReferenceOver)
{
    bool gone = false;
    auto held = ComPtr<IDispatch>::adopt(new Counted(&gone));
    // Neither releases nor adds: the single reference now belongs to the raw pointer, and the
    // Release below ends the object.
    IDispatch *raw = held.detach();
    EXPECT_FALSE(held);
    EXPECT_FALSE(gone);
    raw->Release();
    EXPECT_TRUE(gone);
}

} // namespace
