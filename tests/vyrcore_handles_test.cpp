// The core library's handles and identifiers.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "vyrcore/classref.h"
#include "vyrcore/utility.h"

using namespace vyrcore;

namespace
{
// Checks interface handles, a pointer that hands over ownership when copied, GUID parsing and
// string interning by their visible results. The small shape types give the handle tests one
// object with two interfaces and another with a single one. Where a failure is expected, an
// AssertCapture is created first so that the reports can be compared afterwards.
struct IShape
{
    virtual ~IShape() = default;
    virtual int Sides() const = 0;
};
struct IColoured
{
    virtual ~IColoured() = default;
    virtual int Colour() const = 0;
};
// The two bases are unrelated, so getting from IShape to IColoured needs a run-time query on the
// object, not a plain upcast.
struct Square : IShape, IColoured
{
    int Sides() const override { return 4; }
    int Colour() const override { return 7; }
};
struct Circle : IShape
{
    int Sides() const override { return 0; }
};
} // namespace

TEST(VyrcoreHandles, InterfaceQueryFindsWhatTheObjectImplements)
{
    const classref::InterfaceRef<IShape> square(std::make_shared<Square>());
    const classref::InterfaceRef<IColoured> coloured(square);
    ASSERT_TRUE(coloured);
    EXPECT_EQ(coloured->Colour(), 7);
    // Circle has no IColoured, so the query gives a null handle instead of throwing.
    const classref::InterfaceRef<IShape> circle(std::make_shared<Circle>());
    EXPECT_TRUE(classref::InterfaceRef<IColoured>(circle).IsNull());
}

TEST(VyrcoreHandles, NullHandleReportsAndRaises)
{
    orvo::test::AssertCapture capture;
    const classref::InterfaceRef<IShape> none;
    EXPECT_THROW(none->Sides(), classref::NullInterfaceException);
    EXPECT_THROW((void)*none, classref::NullInterfaceException);
    // Both dereference forms report the same condition before throwing, hence one entry per call
    // in order.
    EXPECT_EQ(capture.Conditions(), (std::vector<std::string>{"mIPtr != NULL", "mIPtr != NULL"}));
}

TEST(VyrcoreHandles, DeprecatedAutoPtrTransfersOnCopy)
{
    utility::deprecated_auto_ptr<int> a(new int(5));
    utility::deprecated_auto_ptr<int> b(a);
    EXPECT_EQ(a.get(), nullptr);
    ASSERT_NE(b.get(), nullptr);
    EXPECT_EQ(*b, 5);
    // After the transfer b is the sole owner, so reset can replace the 5 without affecting a.
    b.reset(new int(6));
    EXPECT_EQ(*b, 6);
}

TEST(VyrcoreHandles, GuidComparesWhateverTheCase)
{
    const utility::Guid a("42818BF4-7F63-412e-B268-FA9FC1F65E5D");
    const utility::Guid b("42818bf4-7f63-412E-b268-fa9fc1f65e5d");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.ToString(), "42818BF4-7F63-412E-B268-FA9FC1F65E5D");
    EXPECT_NE(a, utility::Guid("5C20A4A5-5E7C-4032-85B8-26AD4531FE7B"));
    EXPECT_FALSE(a.IsNil());

    orvo::test::AssertCapture capture;
    // Bad in turn: empty, last group one digit short, X for the first hyphen, G as a hex digit.
    // Each gives a nil Guid and one report, four in total.
    for (const char* bad :
         {"", "42818BF4-7F63-412e-B268-FA9FC1F65E5", "42818BF4X7F63-412e-B268-FA9FC1F65E5D",
          "G2818BF4-7F63-412e-B268-FA9FC1F65E5D"})
        EXPECT_TRUE(utility::Guid(bad).IsNil()) << bad;
    EXPECT_EQ(capture.Count(), 4u);
}

TEST(VyrcoreHandles, ImmutableStringsAreInternedAcrossThreads)
{
    // Sized before the threads start, so each thread writes its own slot and nothing reallocates
    // under them.
    std::vector<const char*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = utility::ImmutableString("In sync").c_str(); });
    for (auto& t : threads)
        t.join();
    // The set holds addresses, not text: eight equal pointers collapse to one element.
    EXPECT_EQ(std::set<const char*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(utility::ImmutableString("Syncing"),
              utility::ImmutableString(std::string("Syncing")));
    EXPECT_NE(utility::ImmutableString("Syncing"), utility::ImmutableString("syncing"));
    EXPECT_EQ(utility::ImmutableString().str(), "");
}
