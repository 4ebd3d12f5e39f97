// Where debugfs places a file's inode in an ext image: for tests that
// damage an inode on a copy of the volume.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>

// The inode's byte offset in the volume ("imap" of `path`), -1 when
// debugfs does not say.
inline qint64 ExtInodeOffset(const QString &image, const QString &path, quint32 blockBytes)
{
    QProcess p;
    p.start(QStringLiteral("debugfs"), {QStringLiteral("-R"), QStringLiteral("imap ") + path, image});
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    const QRegularExpression re(QStringLiteral("located at block (\\d+), offset 0x([0-9a-fA-F]+)"));
    const QRegularExpressionMatch m = re.match(out);
    if (!m.hasMatch())
        return -1;
    return m.captured(1).toLongLong() * blockBytes + m.captured(2).toLongLong(nullptr, 16);
}
