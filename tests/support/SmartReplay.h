// Drives the real smartctl without a disk: it replays a debug report
// ("smartctl -r ataioctl,2") given on its standard input as "-". The edits
// below change the report's SMART sectors (checksums kept) or its answers,
// so tests see what smartctl itself prints for failing or worn disks.
#pragma once

#include "FakePlatform.h"
#include "SmartFixtures.h"
#include "platform/Platform.h"
#include "platform/ProcessRunner.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <utility>
#include <vector>

// Runs the real program like the Linux runner does, but with its standard
// input taken from a file.
class StdinFileRunner final : public platform::ProcessRunner
{
public:
    explicit StdinFileRunner(QString inputFile) : m_inputFile(std::move(inputFile)) {}
    QStringList arguments;

    platform::ProcessResult Run(const QString &program, const QStringList &args, int timeoutMs) override
    {
        arguments = args;
        platform::ProcessResult result;
        QProcess process;
        process.setStandardInputFile(m_inputFile);
        process.start(program, args, QIODevice::ReadOnly);
        result.started = process.waitForStarted(-1);
        if (!result.started)
            return result;
        result.finished = process.waitForFinished(timeoutMs);
        result.timedOut = !result.finished;
        result.crashed = process.exitStatus() == QProcess::CrashExit;
        result.exitCode = process.exitCode();
        result.standardOutput = process.readAllStandardOutput();
        return result;
    }

private:
    QString m_inputFile;
};

// For its lifetime smartctl replays `debugReport` for every run: the report
// is written to a file of its own that becomes smartctl's input, and disk
// `disk` is "-" (smartctl's name for its standard input). Ok() is false when
// the file could not be written.
class ReplayAsDisk
{
public:
    explicit ReplayAsDisk(const QByteArray &debugReport, int disk = 0)
        : m_runner(m_dir.filePath(QStringLiteral("replay.debug")))
    {
        QFile file(m_dir.filePath(QStringLiteral("replay.debug")));
        m_ok = m_dir.isValid() && file.open(QIODevice::WriteOnly) && file.write(debugReport) == debugReport.size();
        m_disks.nodes[disk] = QStringLiteral("-");
        m_disks.geometry[disk].valid = true;
    }
    bool Ok() const { return m_ok; }
    const QStringList &Arguments() const { return m_runner.arguments; }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    StdinFileRunner m_runner;
    fakes::FakeDiskEnumerator m_disks;
    platform::ScopedProcesses m_processScope{&m_runner};
    platform::ScopedDisks m_diskScope{&m_disks};
};

namespace replay {

inline const QByteArray kAttributeValues = "SMART READ ATTRIBUTE VALUES";
inline const QByteArray kAttributeThresholds = "SMART READ ATTRIBUTE THRESHOLDS";
inline const QByteArray kReadLog = "SMART READ LOG";
// The self-test log is the READ LOG block asked for with this parameter.
inline const QByteArray kSelfTestLogRequest = "Command=SMART READ LOG InputParameter=6";

// Byte 511 makes the 512 bytes sum to zero, as the disk would send them.
inline void FixChecksum(platform::AtaBlock &block)
{
    quint8 sum = 0;
    for (int i = 0; i < 511; ++i)
        sum = quint8(sum + block[size_t(i)]);
    block[511] = quint8(-sum);
}

// Attribute slot 0..29 of the SMART data sector: id, flags, value, worst,
// six raw bytes (little-endian).
inline void SetAttribute(platform::AtaBlock &data, int slot, quint8 id, quint16 flags, quint8 value,
                         quint8 worst, quint64 raw)
{
    const size_t at = size_t(2 + 12 * slot);
    data[at] = id;
    data[at + 1] = quint8(flags);
    data[at + 2] = quint8(flags >> 8);
    data[at + 3] = value;
    data[at + 4] = worst;
    for (int i = 0; i < 6; ++i)
        data[at + 5 + size_t(i)] = quint8(raw >> (8 * i));
    FixChecksum(data);
}

// Slot 0..29 of the threshold sector: id and threshold.
inline void SetThreshold(platform::AtaBlock &thresholds, int slot, quint8 id, quint8 threshold)
{
    const size_t at = size_t(2 + 12 * slot);
    thresholds[at] = id;
    thresholds[at + 1] = threshold;
    FixChecksum(thresholds);
}

// Where the self-test log's READ LOG block starts in the report (-1: none);
// the `from` of ReplayBlock and WithBlock.
inline int SelfTestLogAt(const QByteArray &debugReport)
{
    return debugReport.indexOf(kSelfTestLogRequest);
}

// Entry 0..20 of the self-test log sector, made the newest: test type (1
// short, 2 extended), status byte (result in the high nibble, tenths left in
// the low one) and the power-on hours of the test.
inline void SetSelfTestEntry(platform::AtaBlock &log, int entry, quint8 type, quint8 status, quint16 hours)
{
    const size_t at = size_t(2 + 24 * entry);
    log[at] = type;
    log[at + 1] = status;
    log[at + 2] = quint8(hours);
    log[at + 3] = quint8(hours >> 8);
    log[508] = quint8(entry + 1);
    FixChecksum(log);
}

// The report with the hex lines of block `name` (the first at or after
// `from`) replaced by `block`; unchanged when there is no such block.
inline QByteArray WithBlock(const QByteArray &debugReport, const QByteArray &name,
                            const platform::AtaBlock &block, int from = 0)
{
    int at = debugReport.indexOf("===== [" + name + "] DATA START", from);
    if (at < 0)
        return debugReport;
    at = debugReport.indexOf('\n', at) + 1;
    const int end = debugReport.indexOf("=====", at);
    if (at <= 0 || end < 0)
        return debugReport;
    QByteArray lines;
    for (int row = 0; row < 32; ++row) {
        char head[16];
        std::snprintf(head, sizeof head, "%03d-%03d:", row * 16, row * 16 + 15);
        QByteArray hex = head;
        QByteArray text;
        for (int i = 0; i < 16; ++i) {
            const quint8 byte = block[size_t(row * 16 + i)];
            char pair[4];
            std::snprintf(pair, sizeof pair, " %02x", byte);
            hex += pair;
            text += (byte >= 0x20 && byte < 0x7f) ? char(byte) : '.';
        }
        lines += hex + " |" + text + "|\n";
    }
    QByteArray edited = debugReport;
    edited.replace(at, end - at, lines);
    return edited;
}

// The report with byte 363 of its SMART data sector, the self-test
// execution status, set to `status` (checksum kept); unchanged when the
// block is missing.
inline QByteArray WithSelfTestStatus(const QByteArray &debugReport, quint8 status)
{
    bool ok = false;
    platform::AtaBlock data = ReplayBlock(debugReport, kAttributeValues, &ok);
    if (!ok)
        return debugReport;
    data[363] = status;
    FixChecksum(data);
    return WithBlock(debugReport, kAttributeValues, data);
}

// The report with its self-test log holding `entries` (type, status,
// hours), the last the newest; unchanged when the log block is missing.
struct SelfTestEntryEdit
{
    quint8 type;
    quint8 status;
    quint16 hours;
};
inline QByteArray WithSelfTestLog(const QByteArray &debugReport, const std::vector<SelfTestEntryEdit> &entries)
{
    const int at = SelfTestLogAt(debugReport);
    bool ok = false;
    platform::AtaBlock log = ReplayBlock(debugReport, kReadLog, &ok, at < 0 ? 0 : at);
    if (at < 0 || !ok)
        return debugReport;
    for (size_t i = 0; i < entries.size(); ++i)
        SetSelfTestEntry(log, int(i), entries[i].type, entries[i].status, entries[i].hours);
    return WithBlock(debugReport, kReadLog, log, at);
}

// The recorded report with the SMART STATUS CHECK answering "failing".
inline QByteArray WithFailingStatus(QByteArray debugReport)
{
    return debugReport.replace("Command=SMART STATUS CHECK returned 0", "Command=SMART STATUS CHECK returned 1");
}

} // namespace replay
