// Mendolith, the photo repair program.
#include "photo_repair/ui/MendolithStartup.h"

int main(int argc, char **argv)
{
    return RunMendolith(argc, argv);
}
