// What the terminal and the locale can show, asked of terminfo and of the environment's locale.
// Kept apart from the presenter because <term.h> defines a macro for every capability name.
//
// The terminfo library is opened when the terminal is first asked about (dlopen), not when a
// program starts: only the terminal presenter asks, and most commands of a program never draw.
#include <dlfcn.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <string>

#include <curses.h> // OK and ERR
#include <term.h>

#include "vyrui/terminal.h"

namespace vyrui::ui
{
namespace
{
// The functions of terminfo this file calls, and the library's current terminal; all null
// when the library cannot be opened (a terminal is then taken to move no cursor).
struct Terminfo
{
    decltype(&::setupterm) setupterm = nullptr;
    decltype(&::tigetstr) tigetstr = nullptr;
    decltype(&::del_curterm) del_curterm = nullptr;
    TERMINAL** currentTerminal = nullptr;
};

// Looked up once; the library stays open for the life of the process.
const Terminfo& Library()
{
    static const Terminfo sLibrary = []
    {
        Terminfo library;
        void* handle = dlopen("libtinfo.so.6", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return library;
        Terminfo found;
        found.setupterm = reinterpret_cast<decltype(&::setupterm)>(dlsym(handle, "setupterm"));
        found.tigetstr = reinterpret_cast<decltype(&::tigetstr)>(dlsym(handle, "tigetstr"));
        found.del_curterm =
            reinterpret_cast<decltype(&::del_curterm)>(dlsym(handle, "del_curterm"));
        found.currentTerminal = static_cast<TERMINAL**>(dlsym(handle, "cur_term"));
        if (found.setupterm != nullptr && found.tigetstr != nullptr &&
            found.del_curterm != nullptr && found.currentTerminal != nullptr)
            library = found;
        return library;
    }();
    return sLibrary;
}
} // namespace

bool TerminalCanMoveCursor(const std::string& inTerm)
{
    if (inTerm.empty() || inTerm == "dumb")
        return false;
    const Terminfo& terminfo = Library();
    if (terminfo.setupterm == nullptr)
        return false;
    int error = 0;
    // With an error slot, setupterm prints nothing and only says whether the entry was found.
    if (terminfo.setupterm(inTerm.c_str(), -1, &error) != OK)
        return false;
    const char* move = terminfo.tigetstr(const_cast<char*>("cup"));
    const bool canMove = move != nullptr && move != reinterpret_cast<char*>(-1) && *move != '\0';
    terminfo.del_curterm(*terminfo.currentTerminal);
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
