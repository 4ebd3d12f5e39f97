// What the photo repair tests share: the JPEG fixtures of make_jpegs.sh with
// their exiv2 structure listings, and small hand-made JPEG pieces.
#pragma once

#include "FixtureRun.h"
#include "photo_repair/engine/RepairFileReader.h"
#include "photo_repair/engine/RepairState.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

// One row of `exiv2 -pS`: a marker's address, code and length (-1 when the
// listing shows none, as for SOI and SOS).
struct ExivRow
{
    qint64 address = 0;
    quint16 marker = 0;
    int length = -1;
};

inline QVector<ExivRow> ReadExivRows(const QString &listing)
{
    QVector<ExivRow> rows;
    QFile f(listing);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    static const QRegularExpression kRow(QStringLiteral("^\\s*(\\d+) \\| 0x([0-9a-f]{4}) \\S+\\s*(?:\\|\\s*(\\d+))?"));
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = kRow.match(line);
        if (!m.hasMatch())
            continue;
        ExivRow row;
        row.address = m.captured(1).toLongLong();
        row.marker = quint16(m.captured(2).toUInt(nullptr, 16));
        row.length = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt();
        rows << row;
    }
    return rows;
}

inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Makes the file at path (or the given bytes) RepairState::CurrentFile with
// its size, as the engine does before a scan.
inline bool OpenAsCurrentFile(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return false;
    RepairState::CurrentFileSize = file->size();
    RepairState::SetCurrentFile(std::move(file));
    return true;
}

inline void UseAsCurrentFile(const QByteArray &bytes)
{
    RepairState::SetCurrentFileBytes(bytes);
}

// The 71-byte head at a position of the current file.
inline std::array<quint8, kSegmentHeadBytes> HeadAt(qint64 pos)
{
    std::array<quint8, kSegmentHeadBytes> head{};
    CurrentFileReader().Read(pos, head.data(), head.size());
    return head;
}

// A marker segment: FF xx, the big-endian length (payload + 2), the payload.
inline QByteArray Segment(quint16 marker, const QByteArray &payload)
{
    QByteArray s(4, 0);
    qToBigEndian(marker, s.data());
    qToBigEndian(quint16(payload.size() + 2), s.data() + 2);
    return s + payload;
}

inline QByteArray Marker(quint16 marker)
{
    QByteArray s(2, 0);
    qToBigEndian(marker, s.data());
    return s;
}

// The fixtures of make_jpegs.sh, made once per test program.
class JpegFixtures
{
public:
    bool Make(QString *error)
    {
        if (!dir_.isValid()) {
            *error = QStringLiteral("no temporary folder for make_jpegs.sh in %1: %2")
                         .arg(QDir::tempPath(), dir_.errorString());
            return false;
        }
        return RunFixtureScript(QStringLiteral("make_jpegs.sh"), {dir_.path()}, 600000, error);
    }
    QString Path(const QString &name) const { return dir_.filePath(name); }
    QString Jpeg(const QString &name) const { return Path(name + QStringLiteral(".jpg")); }
    QVector<ExivRow> Rows(const QString &name) const { return ReadExivRows(Path(name + QStringLiteral(".pS"))); }

private:
    QTemporaryDir dir_;
};
