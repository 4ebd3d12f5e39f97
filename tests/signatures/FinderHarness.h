// The whole type dispatch with the built-in signature list and the
// program's size finders, over a file placed in a source (FinderSource):
// what the readers get for the file's first sector.
#pragma once

#include "FinderTestSupport.h"
#include "FixtureRun.h"
#include "signatures/engine/RawTypeDispatch.h"

#include <QMutex>
#include <QProcess>
#include <QtTest>

struct DispatchOutcome
{
    bool accepted = false;
    qint64 size = 0;
    QString extension;
    QString detail;
    bool skip = false;
    quint64 contentTime = 0;
    QByteArray carved; // the found bytes, as far as the source holds them
};

// Loads the built-in list that the build wrote (SX_HEADER_FILE).
inline bool LoadBuiltInList()
{
    gApp.Product = ProductDataRecovery;
    gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
    gApp.LoadFileHeaderRecords();
    return !gApp.ActiveHeaderList.empty();
}

// `file` at sector `start` (PlacedFile), dispatched as the FAT reader does.
// The source claims `sourceSectors` sectors, so that sizes up to that pass
// the dispatch's bound, while reads past the placed bytes fail.
inline DispatchOutcome DispatchFile(const QByteArray &file, quint32 sectorBytes = 512, qint64 start = 1,
                                    int tail = 65536, qint64 sourceSectors = 1 << 20)
{
    FinderSource source;
    source.sectorBytes = sectorBytes;
    source.bytes = PlacedFile(file, start, sectorBytes, tail);
    source.size = quint64(source.bytes.size());
    ScopedSectorEngines scoped(&source);

    RawFileSys raw;
    raw.SetClusterSectors(sectorBytes / 512, 0);
    QMutex mutex;
    RawTypeDispatch dispatch(RawDispatchPolicyFor(RawReaderKind::Fat), raw, mutex);
    dispatch.SourceSectorCount = qMax<qint64>(sourceSectors, source.bytes.size() / sectorBytes);
    FoundEntryExtent extent{};
    FoundEntry entry{};
    entry.extent = &extent;
    char16_t extension[33] = {};
    quint8 skip = 0;
    const QByteArray sector = source.bytes.mid(int(start * sectorBytes), int(sectorBytes));
    const quint8 mode[kFileHeaderRecordSize] = {};
    DispatchOutcome out;
    out.accepted = dispatch.IdentifyRawFile(reinterpret_cast<const quint8 *>(sector.constData()), sector.size(),
                                            extension, nullptr, mode, &entry, start, 0, 0, &skip);
    out.size = qint64(entry.size);
    out.extension = QString::fromUtf16(extension);
    out.detail = dispatch.DetailText();
    out.skip = skip != 0;
    out.contentTime = ContentTime(entry);
    if (out.size > 0)
        out.carved = source.bytes.mid(int(start * sectorBytes), int(qMin<qint64>(out.size, INT_MAX)));
    return out;
}

// One finder called directly on `file` placed at sector 1.
inline FinderOutcome CallFinder(quint16 typeId, const QByteArray &file, quint32 sectorBytes = 512)
{
    FinderSource source;
    source.sectorBytes = sectorBytes;
    source.bytes = PlacedFile(file, 1, sectorBytes);
    source.size = quint64(source.bytes.size());
    ScopedSectorEngines scoped(&source);
    return RunFinder(typeId, 1, sectorBytes / 512);
}

// Writes the files built from the formats' layouts
// (tests/fixtures/make_doc_cases.py) into `dir`.
inline bool MakeLayoutCases(const QString &dir, QString *error)
{
    QProcess cases;
    cases.setProcessChannelMode(QProcess::MergedChannels);
    cases.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_doc_cases.py")), dir});
    const bool done = cases.waitForFinished(-1) && cases.exitCode() == 0;
    *error = QString::fromLocal8Bit(cases.readAll());
    return done;
}

// A dispatched case: no file when `size` is 0, else that size, extension
// and description.
inline void CompareDispatched(const DispatchOutcome &got, const QString &extension, qint64 size,
                              const QString &detail)
{
    QCOMPARE(got.accepted, size > 0);
    if (size == 0)
        return;
    QCOMPARE(got.extension, extension);
    QCOMPARE(got.size, size);
    QCOMPARE(got.detail, detail);
}

// The same file found alike on 512- and 4096-byte sectors.
inline void CompareSectorSizes(const QByteArray &file)
{
    const DispatchOutcome small = DispatchFile(file);
    const DispatchOutcome large = DispatchFile(file, 4096);
    QVERIFY(small.accepted && large.accepted);
    QCOMPARE(large.size, small.size);
    QCOMPARE(large.extension, small.extension);
}
