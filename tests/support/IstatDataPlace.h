// Where The Sleuth Kit puts a file's first data byte: the first address of
// the file's data in `istat` (FAT's and ISO 9660's "Sectors:", ext's
// "Direct Blocks:", HFS+'s "Data Fork Blocks:", the block list under
// NTFS's "$DATA" and APFS's "DATA" attribute) times the unit `fsstat`
// gives for those addresses (the sector size for sector lists, else the
// cluster or block size; an APFS container's from `pstat`). `args` are the image and any options both tools take
// (an APFS pool's and volume's).
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace istatplace {

inline QString ToolText(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The number after `label` (e.g. "Block Size:") in `text`; 0 without one.
inline qint64 LabelledNumber(const QString &text, const QString &label)
{
    const auto m = QRegularExpression(QRegularExpression::escape(label) + QStringLiteral("\\s*(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

// The byte, or -1 when istat shows no address for the data (resident or
// inline data, an empty file, a tool that cannot read the volume) or shows
// address 0 first, its mark of a hole (no file's data starts at a volume's
// first address).
inline qint64 FirstDataByte(const QStringList &args, const QString &inode)
{
    const QString stat = ToolText(QStringLiteral("istat"), QStringList(args) << inode);
    const QString fs = ToolText(QStringLiteral("fsstat"), args);
    bool sectors = false;
    int from = -1;
    const QRegularExpression lists(QStringLiteral("^(Sectors|Direct Blocks|Data Fork Blocks):\\s*$"), QRegularExpression::MultilineOption);
    const QRegularExpression attribute(QStringLiteral("^Type: \\$?DATA \\(\\d+-\\d+\\).*Non-Resident.*$"),
                                       QRegularExpression::MultilineOption);
    if (const auto m = lists.match(stat); m.hasMatch()) {
        sectors = m.captured(1) == QLatin1String("Sectors");
        from = m.capturedEnd();
    } else if (const auto a = attribute.match(stat); a.hasMatch()) {
        from = a.capturedEnd();
    }
    if (from < 0)
        return -1;
    // The addresses stand on the line below the heading (an empty line: none).
    const int lineStart = stat.indexOf(QLatin1Char('\n'), from) + 1;
    const QString line = lineStart > 0 ? stat.mid(lineStart).section(QLatin1Char('\n'), 0, 0) : QString();
    const auto first = QRegularExpression(QStringLiteral("^\\s*(\\d+)")).match(line);
    if (!first.hasMatch() || first.captured(1).toLongLong() == 0)
        return -1;
    qint64 unit = sectors ? LabelledNumber(fs, QStringLiteral("Sector Size:")) : LabelledNumber(fs, QStringLiteral("Cluster Size:"));
    if (unit == 0)
        unit = LabelledNumber(fs, QStringLiteral("Block Size:"));
    // An APFS volume's fsstat names no block size: its container's pstat does.
    if (unit == 0 && args.contains(QStringLiteral("-P")))
        unit = LabelledNumber(ToolText(QStringLiteral("pstat"), {args.last()}), QStringLiteral("Block Size:"));
    if (unit == 0 && sectors)
        unit = 512;
    return unit == 0 ? -1 : first.captured(1).toLongLong() * unit;
}

} // namespace istatplace
