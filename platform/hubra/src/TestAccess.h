// The stand-in's side of its test controls. The controls are built into hubra_testing, a library
// of their own that tests link and that is never installed. When a program has that library
// loaded, the stand-in hands it, as it loads, this table of what the controls may change; in
// any other program (every installed one) the weak reference below stays null and the stand-in
// exports nothing for tests.
#pragma once

namespace hubra::detail
{
struct TestAccess
{
    void (*setAppMissing)(bool);
    void (*setWorkspaceMissing)(bool);
};
} // namespace hubra::detail

extern "C" void hubra_AttachTestAccess(const hubra::detail::TestAccess& inAccess)
    __attribute__((weak));
