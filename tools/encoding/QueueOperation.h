// The encoding queue as one batch operation under the progress dialog: the operation's worker
// takes the sources in order and encodes each as a sub-operation (BeginSubOperationSync),
// which tells the dialog its progress (each whole percentage) and what it encodes. A cancel
// stops the running copy (which removes its temporary file) and starts no further source.
// The command-line queue and the desktop program run the same operation.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "EncodingEngine.h"
#include "OrvoBatchProgressDialog.h"
#include "Tarn/BatchOperation.h"

namespace orvo::encoding
{
struct QueueOperation
{
    // Called with each source's result once its output is on disk to stay, in the order of the
    // sources, on the engine's thread; one source at a time. Every call has been made when the
    // batch operation ends.
    std::function<void(SourceResult)> record;
    // The dialog the sub-operations run under; asked for on the worker once the operation runs.
    std::function<Orvo::foundation::OrvoBatchProgressDialog*()> dialog;
    std::uint64_t rate = 0; // bytes per second; 0 without limit
    // What the worker threw, for the caller to rethrow once the dialog's run has ended.
    std::exception_ptr failure;
    // Told where the queue stands, on the worker's threads: of the source numbered inIndex
    // (from 0), inDone of its inTotal bytes are done (0 of 1 as it starts). May be empty.
    std::function<void(std::size_t inIndex, std::uint64_t inDone, std::uint64_t inTotal)>
        progressed;
};

// The batch operation for inSources. ioEngine and ioQueue must outlive it.
Tarn::IBatchOperationRef MakeQueueOperation(EncodingEngine& ioEngine,
                                            std::vector<std::string> inSources,
                                            QueueOperation& ioQueue);

// The dialog's title for a queue of inCount sources ("Encoding 2 sources").
vyrcore::UTF16String QueueTitle(std::size_t inCount);
} // namespace orvo::encoding
