// The command-line tools tests call to build fixtures and to list images
// for comparison (mkntfs, losetup, fls, ...).
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// Standard output of the program, waited for as long as it runs (a busy
// machine may take many times as long as an idle one; ctest's limit for
// the test stops one that hangs), its input closed; `exitCode` gets its exit code, -1 when it
// did not exit normally, and `errorOutput` its error output.
inline QString RunProgram(const QString &program, const QStringList &arguments, int *exitCode = nullptr,
                          QString *errorOutput = nullptr)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments);
    p.waitForFinished(-1);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (errorOutput)
        *errorOutput = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The same as bytes, for programs that write binary data on their output.
inline QByteArray RunProgramBytes(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments);
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// sha256sum's hex digest of `count` 512-byte sectors of `path` from sector
// `skip` on, as dd reads them; empty when either tool fails.
inline QByteArray DdSha256(const QString &path, qint64 skip, qint64 count)
{
    QProcess p;
    p.start(QStringLiteral("bash"),
            {QStringLiteral("-o"), QStringLiteral("pipefail"), QStringLiteral("-c"),
             QStringLiteral("dd if=\"$1\" bs=512 skip=$2 count=$3 status=none | sha256sum"), QStringLiteral("sha"), path,
             QString::number(skip), QString::number(count)});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().left(64);
}

// df's size and space available to the user (-B1 --output=size,avail) of
// the file system mounted at `mountPoint`; false when df gives no such line.
inline bool DfSizeAndAvail(const QString &mountPoint, qint64 *size, qint64 *avail)
{
    const QStringList fields = RunProgram(QStringLiteral("df"), {QStringLiteral("-B1"),
                                                                 QStringLiteral("--output=size,avail"), mountPoint})
                                   .split(QLatin1Char('\n'))
                                   .value(1)
                                   .simplified()
                                   .split(QLatin1Char(' '));
    if (fields.size() != 2)
        return false;
    *size = fields[0].toLongLong();
    *avail = fields[1].toLongLong();
    return true;
}

// True when process `pid` is gone, or is a zombie nobody has reaped yet:
// ended either way.
inline bool ProcessEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) == "Z";
}
