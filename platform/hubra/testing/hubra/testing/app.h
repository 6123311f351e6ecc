// Test controls of the application object.
#pragma once

namespace hubra::testing
{
// While inMissing, App::GetApp answers null (the host has not made its application yet).
void SetAppMissing(bool inMissing);
// While inMissing, the application's GetWorkspace answers null.
void SetWorkspaceMissing(bool inMissing);
} // namespace hubra::testing
