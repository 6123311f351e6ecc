// orvo-foundation count and summary: the library's counted phrases and item summaries.
#include "AppUtils.h"
#include "Commands.h"
#include "Tool.h"

namespace orvotool
{
namespace su = Orvo::foundation::AppUtils::StringUtils;

namespace
{
// The strings are the targets CLI11 writes the parsed arguments into. The option holds a reference
// to them, so the struct must outlive the parse.
struct CountOptions
{
    // Read as text and parsed as plain decimal: the command line's own conversion would take
    // "010" for octal 8.
    std::string nText;
    // Stays 0 until the check callback fills it from nText, so it means nothing before that check
    // has passed. "010" gives 10.
    std::uint32_t n = 0;
    std::string singular, plural;
    bool formatSingular = false;
};

struct SummaryOptions
{
    std::vector<std::string> items;
};
} // namespace

void AddStringCommands(Cli& ioCli)
{
    // Shared ownership keeps the options alive after this function returns: both callbacks hold a
    // copy of the pointer, and the parser writes through references into the same object.
    auto count = std::make_shared<CountOptions>();
    CLI::App* countCommand = ioCli.AddCommand(ioCli.Root(), "count", "The counted phrase for N",
                                              "  orvo-foundation count 3 '@0 file' '@0 files'\n");
    countCommand->add_option("N", count->nText, "The count (0 to 4294967295)")->required();
    countCommand
        ->add_option("SINGULAR", count->singular,
                     "Phrase for one; its @0 becomes the count only with --format-singular")
        ->required();
    countCommand->add_option("PLURAL", count->plural, "Phrase for any other count")->required();
    countCommand->add_flag("--format-singular", count->formatSingular,
                           "Put the count into the singular's @0 too (without it the singular is "
                           "printed as it is)");
    // The first callback checks the arguments and the second does the work. They must run in that
    // order, because the work reads the n that the check stores.
    ioCli.OnRun(
        countCommand,
        [count]
        {
            CheckUTF8("SINGULAR", count->singular);
            CheckUTF8("PLURAL", count->plural);
            const auto n = ParseDecimalUInt(count->nText);
            // Covers signs, blanks and overflow alike: "4294967296" is one too many and gets this
            // message. UsageError must not return, since *n is read straight after.
            if (!n)
                UsageError("N must be a count from 0 to 4294967295 in decimal digits, not '" +
                           count->nText + "'");
            count->n = *n;
        },
        [count](const Output& inOut)
        {
            const std::string text = U8(su::GetStringForN(
                count->n, U16(count->singular), U16(count->plural), count->formatSingular));
            inOut.Emit({{"text", text}}, text);
        });

    auto summary = std::make_shared<SummaryOptions>();
    CLI::App* summaryCommand =
        ioCli.AddCommand(ioCli.Root(), "summary", "One line naming each distinct item once",
                         "  orvo-foundation summary H.264 HEVC H.264\n");
    // Not marked required, so the command also runs with no items and then hands GetSummaryString
    // an empty vector.
    summaryCommand->add_option("ITEM", summary->items, "Items");
    ioCli.OnRun(
        summaryCommand, [summary] { CheckUTF8("ITEM", summary->items); },
        [summary](const Output& inOut)
        {
            // The arguments are converted in command-line order with duplicates kept; naming each
            // item once is left to GetSummaryString.
            std::vector<UTF16String> items;
            for (const auto& item : summary->items)
                items.push_back(U16(item));
            const std::string text = U8(su::GetSummaryString(items));
            inOut.Emit({{"text", text}}, text);
        });
}
} // namespace orvotool
