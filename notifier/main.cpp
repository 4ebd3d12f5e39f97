// Healthwisp, the tray notifier.
#include "notifier/NotifierStartup.h"

int main(int argc, char **argv)
{
    return RunHealthwisp(argc, argv);
}
