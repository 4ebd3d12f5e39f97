// Qt's own digests as the oracle of the hashing engine's values, and the
// values a scan stored.
#pragma once

#include "core/FileHashTable.h"
#include "core/FileHashing.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QStringList>

inline QCryptographicHash::Algorithm QtAlgorithm(quint8 code)
{
    static const QCryptographicHash::Algorithm table[] = {
        QCryptographicHash::Md4,          QCryptographicHash::Md5,          QCryptographicHash::Sha1,
        QCryptographicHash::Sha224,       QCryptographicHash::Sha256,       QCryptographicHash::Sha384,
        QCryptographicHash::Sha512,       QCryptographicHash::RealSha3_224, QCryptographicHash::RealSha3_384,
        QCryptographicHash::RealSha3_256, QCryptographicHash::RealSha3_512, QCryptographicHash::Keccak_224,
        QCryptographicHash::Keccak_256,   QCryptographicHash::Keccak_384,   QCryptographicHash::Keccak_512};
    return table[code - 1];
}

// Upper-case hexadecimal, as the table stores it.
inline QByteArray QtHex(const QByteArray &content, quint8 code = HashSha256)
{
    return QCryptographicHash::hash(content, QtAlgorithm(code)).toHex().toUpper();
}

// A file's SHA-256 in lower case, as sha256sum prints it; empty when the
// file cannot be read.
inline QByteArray FileSha256(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return QByteArray();
    return hash.result().toHex();
}

// A coreutils tool's digest of the bytes (md5sum, sha256sum ...), upper case.
inline QByteArray CoreutilsHex(const QString &tool, const QByteArray &content)
{
    QProcess p;
    p.start(tool, QStringList());
    p.write(content);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return p.readAllStandardOutput().split(' ').value(0).toUpper();
}

inline QList<quint8> AllHashCodes()
{
    QList<quint8> codes;
    for (quint8 c = kFirstHashCode; c <= kLastHashCode; ++c)
        codes.append(c);
    return codes;
}

// (code, text) of each value of each record under the id, in list order;
// with `parentId` not negative only the records of that parent.
using StoredValues = QList<QList<QPair<quint8, QByteArray>>>;
inline StoredValues StoredFor(quint32 id, qint64 parentId = -1)
{
    StoredValues out;
    for (FileHashRecord *r = FileHashTable.head; r; r = r->next) {
        if (quint32(r->id) != id || (parentId >= 0 && r->parentId != qint32(parentId)))
            continue;
        QList<QPair<quint8, QByteArray>> values;
        for (FileHashValue *v = r->firstValue; v; v = v->next)
            values.append({v->algorithm, QByteArray(v->digestText)});
        out.append(values);
    }
    return out;
}

// The lines sha256sum wrote into the file at `path`: "<prefix><name>" -> digest.
inline QMap<QString, QByteArray> Sha256SumLines(const QString &path, const QString &prefix = QString())
{
    QMap<QString, QByteArray> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out.insert(prefix + line.mid(66), line.left(64).toLatin1());
    return out;
}
