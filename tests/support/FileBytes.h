// A whole file as bytes, for tests that build inputs or compare outputs.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

inline bool WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// `size` bytes (a multiple of 4) of the generator seeded with `seed`: the
// same bytes on every run, others for another seed.
inline QByteArray SeededBytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes;
}

// The seed a test draws its bytes from: `fixed`, or the number in
// SX_TEST_SEED when that is set (a sweep by hand over many seeds shows
// whether a verdict depends on the bytes). A test names the seed in its
// failure text, so that the run can be repeated.
inline quint32 TestSeed(quint32 fixed)
{
    bool ok = false;
    const quint32 sweep = qEnvironmentVariable("SX_TEST_SEED").toUInt(&ok);
    return ok ? sweep : fixed;
}

// Empty when the file cannot be read.
inline QByteArray ReadFileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's SHA-256 in lower-case hexadecimal, read in pieces; empty when
// the file cannot be read.
inline QByteArray FileSha256Hex(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}
