// Where the stand-ins' tables meet their test controls (see TestAccessSupport.h). The stand-ins
// offer while the program loads, possibly before this library's own initialisers have run, so
// the table of offers is plain constant-initialised data.
#include "TestAccessSupport.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
struct Offer
{
    const char* library;
    const void* table;
};
constinit Offer sOffers[16] = {};
constinit std::size_t sOfferCount = 0;
} // namespace

extern "C" void orvo_OfferTestAccess(const char* inLibrary, const void* inTable)
{
    if (sOfferCount == std::size(sOffers))
    {
        std::fprintf(stderr, "test controls: too many stand-ins offer test access\n");
        std::abort();
    }
    sOffers[sOfferCount++] = Offer{inLibrary, inTable};
}

extern "C" const void* orvo_TestAccessOf(const char* inLibrary)
{
    for (std::size_t i = 0; i < sOfferCount; ++i)
        if (std::strcmp(sOffers[i].library, inLibrary) == 0)
            return sOffers[i].table;
    std::fprintf(stderr, "test controls: the stand-in %s offered no test access\n", inLibrary);
    std::abort();
}
