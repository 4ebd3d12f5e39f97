// What the tests of the index scans share: the records of a scan over
// bytes in memory, and a stop and a record that cannot be written, each
// met at the first record.
#pragma once

#include "video_repair/engine/IndexScan.h"
#include "video_repair/engine/WindowReader.h"

#include <QtTest>

#include <functional>

using IndexScanRun = std::function<bool(WindowReader &, const IndexScanSink &)>;

// A record as "v start+size" (video), "a start+size" (sound) or
// "z start+size" (filler).
inline QString RecordText(SampleKind kind, quint64 offset, quint64 size)
{
    const char letter = kind == SampleKind::Video ? 'v' : kind == SampleKind::Audio ? 'a' : 'z';
    return QStringLiteral("%1 %2+%3").arg(letter).arg(offset).arg(size);
}

// The records `scan` writes for `bytes`.
inline QStringList ScanRecords(const QByteArray &bytes, const IndexScanRun &scan)
{
    WindowReader reader(bytes.constData(), quint64(bytes.size()));
    QStringList records;
    std::atomic<bool> stop{false};
    IndexScanSink sink;
    sink.stop = &stop;
    sink.record = [&](SampleKind kind, quint64 offset, quint64 size) {
        records << RecordText(kind, offset, size);
        return true;
    };
    scan(reader, sink);
    return records;
}

// `scan` over `file`, which holds at least three samples: a stop raised by
// the first record ends the scan (a success) with that record; a first
// record that cannot be written ends it as failed.
inline void CheckStopAndFailedRecord(const QByteArray &file, const IndexScanRun &scan)
{
    std::atomic<bool> stop{false};
    int recorded = 0;
    IndexScanSink sink;
    sink.stop = &stop;
    sink.record = [&](SampleKind, quint64, quint64) {
        ++recorded;
        stop = true;
        return true;
    };
    WindowReader reader(file.constData(), quint64(file.size()));
    QVERIFY(scan(reader, sink));
    QCOMPARE(recorded, 1);
    stop = false;
    recorded = 0;
    sink.record = [&](SampleKind, quint64, quint64) {
        ++recorded;
        return false;
    };
    QVERIFY(!scan(reader, sink));
    QCOMPARE(recorded, 1);
}
