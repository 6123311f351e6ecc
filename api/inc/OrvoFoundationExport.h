// Export macro of the foundation library. The library is built with hidden visibility; only
// what is marked ORVO_API is part of its interface.
#pragma once

// Marks a declaration as part of the library's interface (exported).
#define ORVO_API __attribute__((visibility("default")))
