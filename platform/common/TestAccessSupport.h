// How a stand-in lets its test controls reach inside it without exporting anything for them.
//
// A stand-in whose controls must change its inner state lists them once, in its testing header
// (see TestControls.h): their declarations, the table of their definitions that the stand-in
// offers (src/TestAccess.h), the offer and the testing library's forwarders all come from that
// list. The stand-in offers the table under its name as it loads; its testing library
// (<name>_testing, never installed) takes it with TestAccessOf. The two meet in
// orvo_platform_testing, a small library that only the testing libraries link: in a program
// without test controls (every installed one) the stand-in's weak reference to it stays null and
// the offer goes nowhere.
#pragma once

#include "TestControls.h"

extern "C" void orvo_OfferTestAccess(const char* inLibrary, const void* inTable)
    __attribute__((weak));
extern "C" const void* orvo_TestAccessOf(const char* inLibrary);

namespace orvo::platform
{
// In a stand-in, as it loads: offers a copy of inTable (whose kLibrary names the stand-in),
// which lives as long as the process.
template <class Table> class OfferedTestAccess
{
public:
    explicit OfferedTestAccess(const Table& inTable) : mTable(inTable)
    {
        if (orvo_OfferTestAccess != nullptr)
            orvo_OfferTestAccess(Table::kLibrary, &mTable);
    }

private:
    const Table mTable;
};

// In a testing library: the table that the stand-in Table::kLibrary offered. A stand-in that
// offered none ends the process with a message (its controls cannot work).
template <class Table> const Table& TestAccessOf()
{
    return *static_cast<const Table*>(orvo_TestAccessOf(Table::kLibrary));
}
} // namespace orvo::platform

// The table's type, in the stand-in's namespace detail: the declarations of the stand-in's own
// definitions of the controls (hidden, each beside the state it changes) and TestAccess, one
// pointer to each. inLibrary: the stand-in's name, under which it offers the table.
#define ORVO_TEST_ACCESS_TABLE(inLibrary, inList)                                                  \
    inList(ORVO_TEST_CONTROL_DECLARATION) struct TestAccess                                        \
    {                                                                                              \
        static constexpr const char* kLibrary = inLibrary;                                         \
        inList(ORVO_TEST_CONTROL_FIELD)                                                            \
    };

// In the stand-in's namespace detail, in one of its sources: the table, offered as the stand-in
// loads.
#define ORVO_OFFER_TEST_ACCESS(inList)                                                             \
    const ::orvo::platform::OfferedTestAccess<TestAccess> kTestAccess                              \
    {                                                                                              \
        {                                                                                          \
            inList(ORVO_TEST_CONTROL_ENTRY)                                                        \
        }                                                                                          \
    }

// In the stand-in's namespace testing, in its testing library: the controls, each calling the
// stand-in's definition through the table.
#define ORVO_DEFINE_TEST_CONTROLS(inList) inList(ORVO_TEST_CONTROL_FORWARDER)

#define ORVO_TEST_CONTROL_FIELD(inResult, inName, inParameters, inArguments)                       \
    inResult(*inName) inParameters;
#define ORVO_TEST_CONTROL_ENTRY(inResult, inName, inParameters, inArguments) .inName = &inName,
#define ORVO_TEST_CONTROL_FORWARDER(inResult, inName, inParameters, inArguments)                   \
    inResult inName inParameters                                                                   \
    {                                                                                              \
        return ::orvo::platform::TestAccessOf<detail::TestAccess>().inName inArguments;            \
    }
