// The foundation's counted start-up and shut-down.
//
// The application brackets its use of this library with Initialize at start-up and Terminate at
// shut-down (after InitVYRCore, see OrvoVersion.h); other modules may add balanced pairs of
// their own. Only the first Initialize starts the shared services: the preference store, then
// the shared executor, whose registration makes the calling thread the application's main
// thread. Only the Terminate that matches it stops them: the preference store (which saves),
// the library's handle to the shared executor, then the shared drawing surface. After a full
// stop a new Initialize starts everything afresh.
//
// Threads: both may be called from any thread; one recursive lock serialises them, so work done
// while the services start or stop may itself call them on the same thread (such a nested call
// only counts). Everything they start runs on the calling thread, inside the lock.
//
// Failures: an exception thrown while the services start or stop passes to the caller with the
// lock released; the count keeps the value it was given, so a later Initialize does not retry
// the start. A Terminate without a matching Initialize does nothing.
#pragma once

#include "OrvoAppFoundationRes.h"
#include "OrvoFoundationExport.h"

namespace Orvo::foundation
{
// Counts one start; the first starts the preference store and the shared executor.
ORVO_API void Initialize();
// Counts one stop; the one matching the first Initialize stops what it started.
ORVO_API void Terminate();
} // namespace Orvo::foundation
