// The shared asynchronous executor: the core library's executor of the application's main
// thread, handed out to the application's modules.
//
// The first GetInstance registers the calling thread with the core library as the main thread;
// Orvo::foundation::Initialize makes that call, so the thread of the first Initialize becomes
// the main thread. Work posted to the executor runs on the main thread when it runs its queue.
//
// Threads: takes no lock of its own. Initialize and Terminate run under the lifecycle's lock
// (Orvo::foundation::Initialize/Terminate); a GetInstance on another thread must not run at the
// same time as those. The handles' reference counts are atomic, so a handle obtained earlier
// may be copied and released on any thread.
#pragma once

#include <boost/shared_ptr.hpp>

#include "OrvoFoundationExport.h"
#include "vyrcore/threads.h"

namespace Orvo::foundation
{
// Hands out the main thread's executor (static members only; see the top of this file).
class ORVO_API OrvoSharedAsyncExecutor
{
public:
    OrvoSharedAsyncExecutor() = delete;

    // Makes sure the executor exists (GetInstance, dropping the handle).
    static void Initialize();
    // A new shared handle to the executor. While the library holds none, the calling thread is
    // registered as the main thread first and the executor it gets is kept.
    static boost::shared_ptr<vyrcore::threads::AsyncExecutor> GetInstance();
    // Releases the library's handle; handles given out earlier stay valid. The next GetInstance
    // registers its calling thread again.
    static void Terminate();

private:
    static boost::shared_ptr<vyrcore::threads::AsyncExecutor> mAsyncExecutorPtr;
};
} // namespace Orvo::foundation
