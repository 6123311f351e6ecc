// The peer of the start-up benchmark: a C++ hello world built in the same tree, so with the
// same compile and link flags (the hardening ones included) as the tool.
#include <iostream>

int main()
{
    std::cout << "hello, world\n";
    return 0;
}
