// The core library's assertion and trace services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "vyrcore/debug.h"

using namespace vyrcore::debug;

namespace
{
// Counts how often the condition ran, which tells a site that was skipped from one that was
// evaluated but not reported.
int sEvaluations = 0;
bool FailingCondition()
{
    ++sEvaluations;
    return false;
}
// Silencing goes by the place where the macro stands. The assertion sits in a function so that
// repeated calls hit one and the same site.
void AssertSite()
{
    VYR_ASSERT_MSG(FailingCondition(), "it failed\n");
}
void OtherSite()
{
    VYR_ASSERT(1 + 1 == 3);
}
} // namespace

TEST(VyrcoreDebug, ReportCarriesConditionMessageAndRealSite)
{
    orvo::test::AssertCapture capture;
    // The assertion must stay on the very next line, because the expected number is this line plus
    // one.
    const int line = __LINE__ + 1;
    VYR_ASSERT_TEXT(false, "mOrvoPropList", "");
    AssertSite();
    ASSERT_EQ(capture.Count(), 2u);
    const auto& first = capture.Reports()[0];
    EXPECT_EQ(first.condition, "mOrvoPropList");
    EXPECT_EQ(first.message, "");
    EXPECT_EQ(first.line, line);
    EXPECT_NE(std::string(first.file).find("vyrcore_debug_test.cpp"), std::string::npos);
    EXPECT_NE(std::string(first.function).find("TestBody"), std::string::npos);
    EXPECT_EQ(capture.Reports()[1].condition, "FailingCondition()");
    EXPECT_EQ(capture.Reports()[1].message, "it failed\n");
}

TEST(VyrcoreDebug, SilencedSiteIsNotEvenEvaluatedAgain)
{
    {
        // The first failure is still reported, and the answer kIgnoreAlways then silences the site
        // from the next call on.
        orvo::test::AssertCapture silence(AssertAction::kIgnoreAlways);
        AssertSite();
        EXPECT_EQ(silence.Count(), 1u);
    }
    orvo::test::AssertCapture capture;
    // Two more calls must leave this number as it is. A condition at a silenced site does not run,
    // so code must not rely on its side effects.
    const int before = sEvaluations;
    AssertSite();
    AssertSite();
    EXPECT_EQ(sEvaluations, before);
    EXPECT_EQ(capture.Count(), 0u);
    OtherSite(); // other sites keep reporting
    EXPECT_EQ(capture.Conditions(), std::vector<std::string>{"1 + 1 == 3"});
}

TEST(VyrcoreDebug, BreakWithoutDebuggerContinues)
{
    // With a debugger attached, kBreak could stop the test run here.
    ASSERT_FALSE(IsDebuggerAttached());
    orvo::test::AssertCapture capture(AssertAction::kBreak);
    OtherSite();
    EXPECT_EQ(capture.Count(), 1u);
}

TEST(VyrcoreDebug, DefaultHandlerWritesOneLine)
{
    // No AssertCapture is alive in this test, so the report goes to the default handler and on to
    // stderr.
    testing::internal::CaptureStderr();
    OtherSite();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("1 + 1 == 3"), std::string::npos);
}

TEST(VyrcoreDebug, TraceEnablingFollowsConfigurationAndMovesTheChangeCount)
{
    EXPECT_TRUE(TraceEnabled("Orvo", 1, true)); // nothing configured: the default answers
    EXPECT_FALSE(TraceEnabled("Orvo", 1, false));
    // The count moves on both setting and resetting a level, so a caller that keeps an answer can
    // tell when to ask again.
    const auto count = TraceChangeCount();
    SetTraceLevel("Orvo", 0);
    EXPECT_NE(TraceChangeCount(), count);
    // A record passes when its level is not above the configured one, whatever the default says:
    // with 0 set, level 0 passes and 1 does not. With -1 even level 0 is stopped.
    EXPECT_TRUE(TraceEnabled("Orvo", 0, false));
    EXPECT_FALSE(TraceEnabled("Orvo", 1, true));
    SetTraceLevel("Orvo", -1);
    EXPECT_FALSE(TraceEnabled("Orvo", 0, true));
    const auto count2 = TraceChangeCount();
    ResetTraceLevel("Orvo");
    EXPECT_NE(TraceChangeCount(), count2);
    EXPECT_TRUE(TraceEnabled("Orvo", 5, true));
}

TEST(VyrcoreDebug, TraceRecordsReachTheSinkOnlyWhenEnabled)
{
    std::vector<std::string> records;
    // The sink holds a reference to the local vector, so it has to be removed before the test
    // returns.
    SetTraceSink(
        [&](int level, std::string_view category, std::string_view message)
        {
            records.push_back(std::to_string(level) + "|" + std::string(category) + "|" +
                              std::string(message));
        });
    // No level is configured yet and the record still gets through, its line feed unchanged.
    Trace(1, "Orvo", "one\n");
    SetTraceLevel("Orvo", 0);
    Trace(1, "Orvo", "dropped\n");
    Trace(0, "Orvo", "zero");
    SetTraceSink({});
    EXPECT_EQ(records, (std::vector<std::string>{"1|Orvo|one\n", "0|Orvo|zero"}));
}
