// Salvorix, or with SX_PRODUCT_KIND 32 its photo edition Lumarine.
#include "core/widgets/Startup.h"

#ifndef SX_PRODUCT_KIND
#define SX_PRODUCT_KIND 16
#endif

int main(int argc, char **argv)
{
    return RunMainProgram(argc, argv, SX_PRODUCT_KIND);
}
