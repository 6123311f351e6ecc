// The process's assertion reports, in order, and the scopes that look at their own part.
#include "Reports.h"

#include <vector>

namespace orvotool
{
namespace
{
std::vector<vyrcore::debug::AssertReport>& AllReports()
{
    static std::vector<vyrcore::debug::AssertReport> sReports;
    return sReports;
}
} // namespace

void RecordReport(const vyrcore::debug::AssertReport& inReport)
{
    AllReports().push_back(inReport);
}

Reports::Reports() : mStart(AllReports().size()) {}

bool Reports::Empty() const
{
    return AllReports().size() == mStart;
}

std::string Reports::First() const
{
    return Empty() ? std::string() : AllReports()[mStart].message;
}
} // namespace orvotool
