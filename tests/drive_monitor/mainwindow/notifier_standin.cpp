// A stand-in notifier for the settings tests: it waits until it is ended,
// so that the process list finds it by its program file.
#include <csignal>
#include <unistd.h>

int main()
{
    for (;;)
        pause();
}
