// Runs the image builders of tests/fixtures, and says why one failed.
#pragma once

#include "TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStorageInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <limits>

// The last `count` lines of `output`.
inline QString LastLines(const QString &output, int count)
{
    QStringList lines = output.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines.join(QLatin1Char('\n'));
}

// Why a fixture run that did not succeed failed, in words a person can act
// on: the command line, how it ended (exit code, signal, time limit, not
// started), what the machine lacked when that explains it (memory, free
// space in a folder the fixture writes or in the temporary folder, a free
// loop device), and the last 40 lines of its output.
inline QString FixtureFailure(const QString &program, const QStringList &arguments, const QProcess &process,
                              bool finished, int limitMs, const QString &output)
{
    QString why = QStringLiteral("fixture failed: %1 %2\n").arg(program, arguments.join(QLatin1Char(' ')));
    if (process.error() == QProcess::FailedToStart)
        why += QStringLiteral("it did not start: %1\n").arg(process.errorString());
    else if (!finished)
        why += QStringLiteral("it did not finish within %1 s and was stopped\n").arg(limitMs / 1000);
    else if (process.exitStatus() == QProcess::CrashExit) {
        // On Unix QProcess gives the signal's number as the exit code of a
        // process a signal ended.
        const int signal = process.exitCode();
        why += QStringLiteral("it was ended by signal %1").arg(signal);
        if (signal == 9)
            why += QStringLiteral(" (SIGKILL: the kernel's out-of-memory killer sends it; see dmesg)");
        why += QLatin1Char('\n');
    } else
        why += QStringLiteral("it exited with code %1\n").arg(process.exitCode());

    QStringList folders{QDir::tempPath()};
    for (const QString &argument : arguments) {
        if (QFileInfo(argument).isDir())
            folders << argument;
    }
    for (const QString &folder : folders) {
        const QStorageInfo storage(folder);
        if (storage.isValid() && storage.bytesAvailable() < 256LL * 1024 * 1024)
            why += QStringLiteral("the folder %1 has only %2 MiB free\n")
                       .arg(folder)
                       .arg(storage.bytesAvailable() / (1024 * 1024));
    }
    const QString lower = output.toLower();
    if (lower.contains(QLatin1String("no free loop")) || lower.contains(QLatin1String("find an unused loop")) ||
        lower.contains(QLatin1String("failed to set up loop device")) ||
        lower.contains(QLatin1String("could not find any free loop device")))
        why += QStringLiteral("the machine had no free loop device\n");
    if (lower.contains(QLatin1String("no space left on device")))
        why += QStringLiteral("a file system it wrote to was full\n");
    if (lower.contains(QLatin1String("cannot allocate memory")) || lower.contains(QLatin1String("out of memory")))
        why += QStringLiteral("the machine ran out of memory\n");
    const QString tail = LastLines(output, 40);
    why += tail.isEmpty() ? QStringLiteral("it printed nothing") : QStringLiteral("its last lines:\n") + tail;
    return why;
}

// Runs `program` with `arguments`, its input closed and its output and
// error output merged; true when it ended with 0. `limitMs` is a limit for
// an idle machine: on a busy one a fixture may take many times as long, so
// it counts as hung only after ten times that. `why` gets FixtureFailure()
// when it fails, its output when it succeeds; `output` all it printed;
// `exitCode` its exit code, -1 when it did not exit (77: the fixture cannot
// be made on this machine, which a test takes as a skip).
inline bool RunFixtureProgram(const QString &program, const QStringList &arguments, int limitMs, QString *why,
                              QString *output = nullptr, int *exitCode = nullptr)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const int waitMs = int(std::min<qint64>(qint64(limitMs) * 10, std::numeric_limits<int>::max()));
    const bool finished = p.waitForStarted(waitMs) && p.waitForFinished(waitMs);
    if (!finished && p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(10000);
    }
    const QString printed = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = printed;
    const bool exited = finished && p.exitStatus() == QProcess::NormalExit;
    if (exitCode)
        *exitCode = exited ? p.exitCode() : -1;
    const bool ok = exited && p.exitCode() == 0;
    if (why)
        *why = ok ? printed : FixtureFailure(program, arguments, p, finished, waitMs, printed);
    return ok;
}

// A fixture that several tests make alike is made once per ctest run, by a
// fixture-setup test (tests/CMakeLists.txt, sx_share_fixture), into
// $SX_SHARED_FIXTURES/NAME; NAME.made beside it says it finished. A test
// that makes it into one folder of its own gets a copy of that instead (its
// files are its own to change); one that names some of its files after the
// folder (a script's "DIR NAME..." form) gets a copy of those. Only the
// scripts the test is joined to count ($SX_SHARED_SCRIPTS): ctest removes a
// shared folder once the tests joined to it are done, perhaps while another
// copies it. Without the variable or the mark (the test run by itself, or
// the setup could not make it), or when a name is no file the setup made,
// -1: the test makes it.
inline int CopySharedFixture(const QString &name, const QStringList &args, int timeoutMs, QString *error)
{
    const QString shared = qEnvironmentVariable("SX_SHARED_FIXTURES");
    if (shared.isEmpty() || args.isEmpty()
        || !qEnvironmentVariable("SX_SHARED_SCRIPTS").split(QLatin1Char(',')).contains(name)
        || !QFileInfo::exists(shared + QLatin1Char('/') + name + QStringLiteral(".made")))
        return -1;
    const QString made = shared + QLatin1Char('/') + name;
    QStringList sources;
    if (args.size() == 1)
        sources << made + QStringLiteral("/.");
    for (const QString &file : args.mid(1)) {
        if (file.isEmpty() || file.contains(QLatin1Char('/')) || file.startsWith(QLatin1Char('-'))
            || !QFileInfo(made + QLatin1Char('/') + file).isFile())
            return -1;
        sources << made + QLatin1Char('/') + file;
    }
    QDir().mkpath(args.first());
    return RunFixtureProgram(QStringLiteral("cp"),
                             QStringList{QStringLiteral("-a"), QStringLiteral("--sparse=always"), QStringLiteral("--")} + sources
                                 + QStringList{args.first()},
                             timeoutMs, error)
               ? 1
               : 0;
}

// Runs the fixture script `name` (python3 for a .py, else bash) with `args`,
// as RunFixtureProgram() does, or copies what a shared run of it made.
inline bool RunFixtureScript(const QString &name, const QStringList &args, int timeoutMs, QString *error)
{
    const int copied = CopySharedFixture(name, args, timeoutMs, error);
    if (copied >= 0)
        return copied == 1;
    const QString program = name.endsWith(QLatin1String(".py")) ? QStringLiteral("python3") : QStringLiteral("bash");
    return RunFixtureProgram(program, QStringList{FixtureScript(name)} + args, timeoutMs, error);
}

// The fixture script `name` run into `dir` the first time a test asks
// (`made` -1 until then, then 1 or 0); a warning tells why it failed.
inline bool MakeFixtureOnce(int &made, const QString &name, const QString &dir, int timeoutMs)
{
    if (made < 0) {
        QString error;
        made = RunFixtureScript(name, {dir}, timeoutMs, &error) ? 1 : 0;
        if (!made)
            qWarning("%s", qPrintable(error));
    }
    return made == 1;
}
