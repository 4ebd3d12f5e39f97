// Kinoveld, the video repair program.
#include "video_repair/ui/KinoveldStartup.h"

int main(int argc, char **argv)
{
    return RunKinoveld(argc, argv);
}
