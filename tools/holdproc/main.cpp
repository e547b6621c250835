#include <cstdio>

int main()
{
    std::fprintf(stderr, "holdproc: not available in this build\n");
    return 1;
}
