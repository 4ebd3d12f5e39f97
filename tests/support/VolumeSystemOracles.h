// The oracles of partition walks: The Sleuth Kit's mmls for the partitions
// of a disk image, blkid for the file system at an offset.
#pragma once

#include "ProgramOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

struct MmlsRow
{
    bool partition = false; // else unallocated
    qint64 start = 0, length = 0;
    QString description;
};

// The partitions and unallocated stretches mmls lists (its "Meta" rows
// left out), in its units; `options` go before the image (-t mac, -b 1024).
inline std::vector<MmlsRow> Mmls(const QString &image, const QStringList &options = {})
{
    std::vector<MmlsRow> rows;
    static const QRegularExpression line(
        QStringLiteral("^\\d+:\\s+(\\S+)\\s+(\\d+)\\s+(\\d+)\\s+(\\d+)\\s*(.*)$"));
    for (const QString &text : RunProgram(QStringLiteral("mmls"), options + QStringList{image}).split(QLatin1Char('\n'))) {
        const auto m = line.match(text);
        if (!m.hasMatch() || m.captured(1) == QLatin1String("Meta"))
            continue;
        rows.push_back({m.captured(1) != QLatin1String("-------"), m.captured(2).toLongLong(),
                        m.captured(4).toLongLong(), m.captured(5).trimmed()});
    }
    return rows;
}

// blkid's low-level probe of the file system at byte `offsetBytes` of the
// image: its values by name (TYPE, LABEL, VERSION, ...).
inline QMap<QString, QString> Blkid(const QString &image, qint64 offsetBytes)
{
    QMap<QString, QString> values;
    const QString out = RunProgram(QStringLiteral("blkid"), {QStringLiteral("-p"), QStringLiteral("-O"),
                                                             QString::number(offsetBytes), QStringLiteral("-o"),
                                                             QStringLiteral("export"), image});
    static const QRegularExpression escaped(QStringLiteral("\\\\(.)"));
    for (const QString &l : out.split(QLatin1Char('\n'))) {
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq > 0) // export format escapes blanks and the like with a backslash
            values.insert(l.left(eq), l.mid(eq + 1).replace(escaped, QStringLiteral("\\1")));
    }
    return values;
}

// A value of fsstat's or pstat's report, by the text before it.
inline QString ReportValue(const QString &report, const QString &key)
{
    const auto m = QRegularExpression(QRegularExpression::escape(key) + QStringLiteral(":\\s*(\\S+)")).match(report);
    return m.hasMatch() ? m.captured(1) : QString();
}

// ldmtool's report of a dynamic-disk volume by name ("Volume4"), from the
// disk group that the first scan of `images` finds.
inline QJsonObject LdmtoolVolume(const QStringList &images, const QString &volume)
{
    QStringList devices;
    for (const QString &image : images)
        devices << QStringLiteral("-d") << image;
    const QString group = QJsonDocument::fromJson(RunProgram(QStringLiteral("ldmtool"), devices + QStringList{"scan"}).toUtf8())
                              .array()
                              .at(0)
                              .toString();
    return QJsonDocument::fromJson(
               RunProgram(QStringLiteral("ldmtool"), devices + QStringList{"show", "volume", group, volume}).toUtf8())
        .object();
}
