// Export macro of the foundation library. The library is built with hidden visibility; only
// what is marked ORVO_API is part of its interface.
#pragma once

#define ORVO_API __attribute__((visibility("default")))
