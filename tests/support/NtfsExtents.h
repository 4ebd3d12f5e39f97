// Data runs of NTFS files in one comparable form: decoded run records of the
// reader and the run lists istat -r prints.
#pragma once

#include "fs/ntfs/NtfsRecords.h"

#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstring>

// Data runs as (first cluster or -1 for a hole, length), neighbours merged.
using Extents = QVector<QPair<qint64, quint64>>;

inline void AddExtent(Extents &out, qint64 cluster, quint64 length)
{
    if (length == 0)
        return;
    if (!out.isEmpty()) {
        auto &last = out.last();
        if ((cluster < 0 && last.first < 0) || (cluster >= 0 && last.first >= 0 && last.first + qint64(last.second) == cluster)) {
            last.second += length;
            return;
        }
    }
    out.append({cluster, length});
}

inline Extents ExtentsFromIstat(const QString &istat)
{
    Extents out;
    // The default $DATA attribute's run list (istat -r).
    const int at = istat.indexOf(QRegularExpression(QStringLiteral("Type: \\$DATA \\(128-\\d+\\)\\s+Name: N/A")));
    if (at < 0)
        return out;
    const QStringList lines = istat.mid(at).split('\n');
    static const QRegularExpression run(QStringLiteral("Starting address: (\\d+|X), length: (\\d+)"));
    for (int i = 1; i < lines.size(); ++i) {
        const auto m = run.match(lines[i]);
        if (!m.hasMatch())
            break;
        AddExtent(out, m.captured(1) == QLatin1String("X") ? -1 : m.captured(1).toLongLong(), m.captured(2).toULongLong());
    }
    return out;
}

inline Extents ExtentsFromRuns(const QByteArray &runs, bool compressed)
{
    Extents out;
    qint64 cluster = 0;
    if (!compressed) {
        for (int i = 0; i + kRunRecordBytes <= runs.size(); i += kRunRecordBytes) {
            RunRecord r;
            std::memcpy(&r, runs.constData() + i, sizeof r);
            cluster = ApplyRunPosition(cluster, r.tag, r.offsetField, r.offsetSize);
            AddExtent(out, r.offsetSize ? cluster : -1, r.length);
        }
        return out;
    }
    qint64 parentEnd = -1;
    for (int i = 0; i + kCompressedRunRecordBytes <= runs.size(); i += kCompressedRunRecordBytes) {
        CompressedRunRecord r;
        std::memcpy(&r, runs.constData() + i, sizeof r);
        if (r.offsetSize) {
            cluster = ApplyRunPosition(cluster, r.tag, r.offsetField, r.offsetSize);
            AddExtent(out, cluster, r.length);
            parentEnd = cluster + r.length;
        } else if (r.tag == 'M' && r.compressed && r.offsetField) {
            AddExtent(out, parentEnd, r.length); // split piece: the parent's clusters go on
        } else {
            AddExtent(out, -1, r.length);
        }
    }
    return out;
}
