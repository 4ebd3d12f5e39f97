// The regular files of an NTFS image as fls lists them, for tests that
// compare what the reader finds or saves with The Sleuth Kit's view.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ntfsoracle {

// Standard output of a program that must exit 0 within two minutes; empty
// otherwise.
inline QByteArray RunBytes(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

struct OracleFile
{
    quint32 inode = 0;
    QString path;
};

// Regular files as fls lists them (deleted ones too), without named streams
// and metafiles.
inline QVector<OracleFile> ListFiles(const QString &image)
{
    QVector<OracleFile> files;
    static const QRegularExpression entry(QStringLiteral("^(?:r/r|-/r) (?:\\* )?(\\d+)-128-\\d+:\\t(.*)$"));
    const QString fls =
        QString::fromUtf8(ntfsoracle::RunBytes(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image}));
    for (const QString &line : fls.split(QLatin1Char('\n'))) {
        const auto m = entry.match(line);
        if (m.hasMatch() && !m.captured(2).contains(QLatin1Char(':')) && !m.captured(2).startsWith(QLatin1Char('$'))
            && !m.captured(2).contains(QLatin1String("/$")))
            files.append({m.captured(1).toUInt(), m.captured(2)});
    }
    return files;
}

} // namespace ntfsoracle
