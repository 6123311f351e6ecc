// The toolkit's own bundle, registered when the toolkit is loaded.
#pragma once

#include "vyrcore/Types.h"

namespace vyrui::detail
{
// The toolkit's resource folder (its theme data lives in "themes" inside it).
vyrcore::UTF16String ToolkitResourceFolder();
} // namespace vyrui::detail
