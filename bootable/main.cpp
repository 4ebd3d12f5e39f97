// Bootwright, the bootable media creator: the settings it reads, the
// environment Qt is given, the application, the language and its window.
#include "bootable/BootableProgram.h"

int main(int argc, char **argv)
{
    return RunBootwright(argc, argv);
}
