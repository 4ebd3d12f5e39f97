// Starting an outside program from a bench without copying the bench.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

// `program args` started without copying this process: posix_spawn
// shares the memory until the program runs, where a fork (QProcess) would
// copy the page tables of the scan's results and leave every page of them
// to be faulted in again at the next round's first write (which doubled the
// next scan's time and slowed the peer's start). Input and output on
// /dev/null; its exit code, -1 when it did not run or outlived `limitMs`
// (then it is killed). `environment`: "NAME=value" entries that replace
// this process's own of the same name in the program's (empty: this
// process's environment as it is).
inline int SpawnQuiet(const QString &program, const QStringList &args, int limitMs = 600000,
                      const QStringList &environment = {})
{
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString &a : args)
        words.push_back(QFile::encodeName(a));
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> variables;
    for (char **e = environ; *e; ++e) {
        const QByteArray v(*e);
        bool replaced = false;
        for (const QString &entry : environment)
            replaced = replaced || v.startsWith(entry.section(QLatin1Char('='), 0, 0).toLocal8Bit() + '=');
        if (!replaced)
            variables.push_back(v);
    }
    for (const QString &entry : environment)
        variables.push_back(QFile::encodeName(entry));
    std::vector<char *> envp;
    for (QByteArray &v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (started != 0)
        return -1;
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd wait{pidfd, POLLIN, 0};
        const int ready = poll(&wait, 1, limitMs);
        close(pidfd);
        if (ready <= 0)
            kill(pid, SIGKILL);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
