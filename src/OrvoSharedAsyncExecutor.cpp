// The shared asynchronous executor of the application's main thread.
#include "OrvoSharedAsyncExecutor.h"

namespace Orvo::foundation
{
boost::shared_ptr<vyrcore::threads::AsyncExecutor> OrvoSharedAsyncExecutor::mAsyncExecutorPtr;

void OrvoSharedAsyncExecutor::Initialize()
{
    GetInstance();
}

// Registers the calling thread whenever the pointer is empty, so the first call must come from the
// main thread.
boost::shared_ptr<vyrcore::threads::AsyncExecutor> OrvoSharedAsyncExecutor::GetInstance()
{
    if (!mAsyncExecutorPtr)
        mAsyncExecutorPtr = vyrcore::threads::RegisterCurrentThreadAsMainThread();
    return mAsyncExecutorPtr;
}

void OrvoSharedAsyncExecutor::Terminate()
{
    // Pointers handed out earlier still keep their executor alive; a later GetInstance registers
    // its own caller anew.
    mAsyncExecutorPtr.reset();
}
} // namespace Orvo::foundation
