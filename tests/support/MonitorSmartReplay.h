// The drive monitor's SMART data as the real smartctl reports a replayed
// disk whose attribute slots a test rewrote (SmartReplay.h), or as it
// reported a kept output of an emulated disk.
#pragma once

#include "SmartFixtures.h"
#include "SmartReplay.h"
#include "drive_monitor/smart/SmartOutputParser.h"

#include <QVector>

// One attribute slot of the replayed disk's SMART data: id 0 empties the
// slot. Value and worst are 100 with threshold 0, so no edit makes the disk
// fail by itself.
struct ReplaySlot
{
    int slot;
    quint8 id;
    quint64 raw;
};

// The recorded debug report with the slots rewritten; with `failing` its
// SMART STATUS CHECK answers "failing". Empty when the blocks are missing.
inline QByteArray EditedReplay(const QVector<ReplaySlot> &edits, bool failing = false)
{
    QByteArray debug = ReadSmartFixture(QStringLiteral("ata_replay.debug"));
    bool ok = false;
    platform::AtaBlock values = ReplayBlock(debug, replay::kAttributeValues, &ok);
    if (!ok)
        return {};
    platform::AtaBlock thresholds = ReplayBlock(debug, replay::kAttributeThresholds, &ok);
    if (!ok)
        return {};
    for (const ReplaySlot &s : edits) {
        if (s.id == 0)
            replay::SetAttribute(values, s.slot, 0, 0, 0, 0, 0);
        else
            replay::SetAttribute(values, s.slot, s.id, 0x0032, 100, 100, s.raw);
        replay::SetThreshold(thresholds, s.slot, s.id, 0);
    }
    debug = replay::WithBlock(debug, replay::kAttributeValues, values);
    debug = replay::WithBlock(debug, replay::kAttributeThresholds, thresholds);
    return failing ? replay::WithFailingStatus(debug) : debug;
}

// smartctl replaying `debugReport` as disk 0 with `options`.
inline monitor::SmartctlResult RunReplayed(const QByteArray &debugReport,
                                           const QStringList &options = {QStringLiteral("-a")})
{
    ReplayAsDisk replay(debugReport);
    return replay.Ok() ? monitor::RunSmartctl(0, options) : monitor::SmartctlResult();
}

inline monitor::SmartData LoadedData(const monitor::SmartctlResult &run)
{
    monitor::SmartData data;
    monitor::LoadSmartData(run, data);
    return data;
}

// A kept output as if smartctl had just printed it with `exitCode`, with
// the sentence the run gives it (a refused open, a device without SMART).
inline monitor::SmartData LoadedFixture(const QByteArray &text, int exitCode = 0)
{
    platform::SmartctlReport report;
    report.started = report.ran = true;
    report.exitCode = exitCode;
    report.text = text;
    monitor::SmartctlResult run;
    run.ran = true;
    run.exitCode = exitCode;
    run.text = text;
    run.errorText = monitor::SmartctlRunErrorText(report);
    return LoadedData(run);
}
