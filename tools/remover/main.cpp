// Part of the installation the program checks for, never started by it. On
// Linux the whole installation is its run folder, so removing means deleting it.
#include <cstdio>

#include "app/product.h"

int main()
{
    std::printf("%s is installed in one folder; delete that folder to remove it.\n", product::kName);
    return 0;
}
