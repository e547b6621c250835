#include <cstdio>

int main()
{
    std::fprintf(stderr, "encwork: not available in this build\n");
    return 1;
}
