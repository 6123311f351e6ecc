// Under AddressSanitizer the Qt suites record whole stacks of allocations and leave Qt's own
// allocations that outlive the process out of the leak report, by the libraries they come
// from (lsan-qt.supp), which only whole stacks show. Options given in ASAN_OPTIONS still win.
#include "LsanQtSuppressions.h"

extern "C" const char* __asan_default_options();
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return kLsanQtSuppressions;
}
