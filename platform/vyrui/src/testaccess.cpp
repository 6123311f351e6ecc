// The stand-in's half of its test controls (see TestAccess.h): the controls themselves are
// defined beside the state each changes.
#include "TestAccess.h"

namespace vyrui::detail
{
// The test controls' way in, should the program have them.
ORVO_OFFER_TEST_ACCESS(ORVO_VYRUI_TEST_CONTROLS);
} // namespace vyrui::detail
