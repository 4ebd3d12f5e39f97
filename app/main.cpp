// Salvorix, or with SX_PRODUCT_KIND 32 its photo edition Lumarine; the
// build options choose the edition (SX_EDITION_CODE, 0 for the product's
// own) and the bootable-drive build (SX_PE_BUILD).
#include "app/Startup.h"

#ifndef SX_PRODUCT_KIND
#define SX_PRODUCT_KIND 16
#endif
#ifndef SX_EDITION_CODE
#define SX_EDITION_CODE 0
#endif
#ifndef SX_PE_BUILD
#define SX_PE_BUILD 0
#endif

int main(int argc, char **argv)
{
    return RunMainProgram(argc, argv, SX_PRODUCT_KIND, SX_EDITION_CODE, SX_PE_BUILD != 0);
}
