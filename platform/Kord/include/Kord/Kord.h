// The kind of host application this process is.
#pragma once

#pragma GCC visibility push(default) // the library's interface; the rest is hidden

namespace Kord
{
// True when running inside the sibling application Brisk. False unless the host says so.
bool IsRunningBrisk();
// The host application's type number. 1 (the encoder itself) unless the host says otherwise.
int GetApplicationType();
} // namespace Kord

#pragma GCC visibility pop
