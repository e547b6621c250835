#include <cstdio>

int main()
{
    std::fprintf(stderr, "relayargs: not available in this build\n");
    return 1;
}
