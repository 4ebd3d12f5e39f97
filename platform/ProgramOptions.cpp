/*
 * Answers the information options of a program and otherwise readies it to start. The result
 * steers the caller: 0 means the text is printed and the program can end, -1 means nothing was
 * printed and start-up goes on. Only argv[1] is examined, so an option in a later place has no
 * effect here.
 */
#include "platform/ProgramOptions.h"

#include "platform/HelpManual.h"
#include "platform/InvokingUser.h"
#include "platform/SuiteBuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace platform {

int AnswerInfoOption(int argc, char **argv, const ProgramFacts &program)
{
    if (argc < 2)
        return -1;
    const char *option = argv[1];
    if (std::strcmp(option, "--version") == 0) {
        std::printf("%s %s\n", program.name, SuiteVersion());
        return 0;
    }
    // Any other first argument, such as a file name, is left to the normal start.
    if (std::strcmp(option, "--help") != 0 && std::strcmp(option, "-h") != 0)
        return -1;
    // Before the application object exists: the executable's own path.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // The lookup begins at the executable's own folder, not at the current one.
    const QString manual = ManualDirOf(QFileInfo(self).absolutePath()) + QLatin1Char('/')
                           + QLatin1String(program.manualPage) + QStringLiteral(".html");
    std::printf("Usage: %s [--help | --version]\n%s.\n\n"
                "A desktop program of the Salvorix suite %s; it needs a display (DISPLAY or\n"
                "WAYLAND_DISPLAY) and runs with the rights of the user who starts it.\n",
                program.name, program.summary, SuiteVersion());
    if (program.readsDisks)
        std::printf("Whole disks need administrator rights: its menu entry's \"Start as\n"
                    "Administrator\", or pkexec %s\n",
                    QDir::toNativeSeparators(self).toLocal8Bit().constData());
    std::printf("\nIts manual: %s\n", QDir::toNativeSeparators(manual).toLocal8Bit().constData());
    return 0;
}

int BeginProgram(int argc, char **argv, const ProgramFacts &program)
{
    const int answered = AnswerInfoOption(argc, argv, program);
    // Runs only when the program goes on; an answered option leaves the folders alone.
    if (answered < 0)
        AdoptInvokingUserFolders();
    return answered;
}

} // namespace platform
