// How a stand-in lets its test controls reach inside it without exporting anything for them.
//
// A stand-in whose controls must change its inner state describes them in a table (its
// src/TestAccess.h) and offers the table under its name as it loads. Its testing library
// (<name>_testing, never installed) takes the table with TestAccessOf. The two meet in
// orvo_platform_testing, a small library that only the testing libraries link: in a program without
// test controls (every installed one) the stand-in's weak reference to it stays null and the
// offer goes nowhere.
#pragma once

extern "C" void orvo_OfferTestAccess(const char* inLibrary, const void* inTable)
    __attribute__((weak));
extern "C" const void* orvo_TestAccessOf(const char* inLibrary);

namespace orvo::platform
{
// In a stand-in, as it loads: offers inTable, which lives as long as the process.
inline bool OfferTestAccess(const char* inLibrary, const void* inTable)
{
    if (orvo_OfferTestAccess != nullptr)
        orvo_OfferTestAccess(inLibrary, inTable);
    return true;
}

// In a testing library: the table that the stand-in inLibrary offered. A stand-in that offered
// none ends the process with a message (its controls cannot work).
template <class Table> const Table& TestAccessOf(const char* inLibrary)
{
    return *static_cast<const Table*>(orvo_TestAccessOf(inLibrary));
}
} // namespace orvo::platform
