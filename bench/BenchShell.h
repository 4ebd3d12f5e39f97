// How a bench program says that it failed and runs the shell lines that
// make its images: a failed line is printed with its error output. A
// program that uses Fail and Shell names itself once, at namespace scope:
//   const char *const kBenchProgram = "preview_extract";
#pragma once

#include <QProcess>
#include <QString>

#include <cstdio>

// The message on standard error under the program's name; the exit code 2.
inline int BenchFail(const char *program, const QString &message)
{
    std::fprintf(stderr, "%s: %s\n", program, qPrintable(message));
    return 2;
}

// True when `command` ran to a zero exit; its standard output into `output`.
inline bool BenchShell(const char *program, const QString &command, QString *output = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    if (output)
        *output = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: failed: %s\n%s", program, qPrintable(command), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

extern const char *const kBenchProgram;

// BenchFail and BenchShell under the program's own name.
inline int Fail(const QString &message)
{
    return BenchFail(kBenchProgram, message);
}

inline bool Shell(const QString &command, QString *output = nullptr)
{
    return BenchShell(kBenchProgram, command, output);
}
