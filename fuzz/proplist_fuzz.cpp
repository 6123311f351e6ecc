// Feeds arbitrary bytes to the property-list reader. Beyond not crashing, hanging or leaking,
// every input that loads must write and read back to the same text: a save of what a load
// gave is read back unchanged (the text, so that NaN, which never compares equal, is covered).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vyrcore/filesupport.h"
#include "vyrcore/proplist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* inData, std::size_t inSize)
{
    using namespace vyrcore::proplist;
    const std::string_view bytes(reinterpret_cast<const char*>(inData), inSize);
    PropList list;
    try
    {
        utils::ParseXML(bytes, list, true);
    }
    catch (const vyrcore::filesupport::file_exception&)
    {
        return 0;
    }

    std::string saved;
    try
    {
        saved = utils::SerializeToXML(list);
    }
    catch (const vyrcore::filesupport::file_exception&)
    {
        // Only a list that no load can produce may fail to save.
        std::abort();
    }
    PropList again;
    utils::ParseXML(saved, again, true); // raises (and so fails the run) if unreadable
    if (utils::SerializeToXML(again) != saved)
        std::abort();
    return 0;
}
