# The hardening every build but the sanitizer builds carries, whatever CMAKE_BUILD_TYPE (None,
# as distribution build tools use, included): a stack protector on every function with a local
# array or address taken, checked string and memory calls, probes that keep a large stack frame
# from jumping over the guard page, control-flow protection, and a relocation table that is
# made read-only once the dynamic linker has bound every symbol at start-up.
#
# The sanitizer and fuzzing builds bring their own instrumentation, which these flags would only disturb.
# _FORTIFY_SOURCE is undefined first so that a distribution's own setting does not warn of a
# redefinition; it takes effect only where the compiler optimises (not in a Debug build).
#
# Run paths: the build tree mirrors the installed layout (bin/ beside lib/), so every program
# and library is linked with its installed run path, "$ORIGIN/../lib", and nothing else. No
# build-tree folder and no empty entry (which the loader reads as the current folder) reaches
# a run path. scripts/check-hardening.sh checks both on what was built.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
set(CMAKE_INSTALL_RPATH_USE_LINK_PATH OFF)

if(NOT ORVO_SANITIZE AND NOT ORVO_FUZZ)
  # The compile commands let scripts/check-hardening.sh see that every compile has the flags.
  set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
  add_compile_options(-fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
                      -fstack-clash-protection -fcf-protection)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
