// What the terminal and the locale can show, asked of terminfo and of the environment's locale.
// Kept apart from the presenter because <term.h> defines a macro for every capability name.
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <string>

#include <curses.h> // OK and ERR
#include <term.h>

#include "vyrui/terminal.h"

namespace vyrui::ui
{
bool TerminalCanMoveCursor(const std::string& inTerm)
{
    if (inTerm.empty() || inTerm == "dumb")
        return false;
    int error = 0;
    // With an error slot, setupterm prints nothing and only says whether the entry was found.
    if (setupterm(inTerm.c_str(), -1, &error) != OK)
        return false;
    const char* move = tigetstr(const_cast<char*>("cup"));
    const bool canMove = move != nullptr && move != reinterpret_cast<char*>(-1) && *move != '\0';
    del_curterm(cur_term);
    return canMove;
}

bool LocaleIsUTF8()
{
    // A locale object of its own, so that the process's locale is left as it is.
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    const char* codeset = nl_langinfo_l(CODESET, locale);
    const bool utf8 = codeset != nullptr &&
                      (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    freelocale(locale);
    return utf8;
}
} // namespace vyrui::ui
