// --help and --version of the desktop programs: answered on standard output
// before a settings store, the display or a window is opened, so that they
// work on a terminal without a desktop.
#pragma once

namespace platform {

struct ProgramFacts
{
    const char *name;       // "Salvorix"
    const char *summary;    // its one-line description (the AppStream summary)
    const char *manualPage; // its page of the HTML manual ("salvorix")
    // The program reads or writes whole disks, which needs administrator
    // rights: it is started through pkexec for them.
    bool readsDisks;
};

// When the first argument is --help (-h) or --version: the text printed and
// 0 returned. Otherwise -1, and the program starts as usual.
int AnswerInfoOption(int argc, char **argv, const ProgramFacts &program);

// What every desktop program does first: AnswerInfoOption (its exit code
// when it answered), else the invoking user's folders under pkexec
// (AdoptInvokingUserFolders) and -1.
int BeginProgram(int argc, char **argv, const ProgramFacts &program);

} // namespace platform
