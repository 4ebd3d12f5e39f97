// The RAID layout search without its dialog: every candidate of the build
// dialog's sweep applied to the virtual RAID reader, the virtual disk's
// partition table read by the strict readers and its first three
// partitions scored on their NTFS, FAT32, FAT16 and exFAT structures; the
// automatic search that takes the layout from a dynamic-disk database or
// lists the partitions of the geometry as built; and the chosen result
// applied again before its volumes join the drive list (RaidDrives.h).
//
// The search writes GlobalApp's RAID state (members, block size, layout
// map, partitions, results) and reads the members through the sector
// dispatcher in virtual RAID mode; the members themselves are only read.
// Nobody else may touch that state while a search runs: the dialog runs it
// in a RaidSearchWorker and reads the state once the worker has finished.
//
// Everything the virtual disk holds is outside input: MFT attribute
// lengths and offsets, run headers, FAT sizes and cluster chains are
// checked before use; damage scores nothing, never crashes or hangs.
#pragma once

#include "core/RaidCandidates.h"
#include "core/RaidRecords.h"
#include "raid_vm/raid_engine/RaidBuildChoices.h"
#include "raid_vm/raid_engine/RaidPartitionReader.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <vector>

// How a search ended, and what the dialog shows for it.
enum class RaidSearchOutcomeKind : int {
    None = 0,         // stored results asked for, nothing stored: nothing shown
    Results = 1,      // the sweep's results, ranked, in GlobalApp::RaidResults
    AutomaticRow = 2, // the automatic search's single row over GlobalApp::RaidPartitions
    NothingFound = 3, // no candidate scored, or the dynamic-disk database is unusable
    NoPartitions = 4, // the automatic search listed no partition
};

struct RaidSearchOutcome
{
    RaidSearchOutcomeKind Kind = RaidSearchOutcomeKind::None;
    bool Stopped = false;      // a stop request ended the search early
    bool NothingFound = false; // the dialog's "nothing found" flag as the search left it
    QString StatusTitle;       // "Important Information"
    QString StatusText;
    // The lab-service advice: its label's text, with "Lab Services" shown
    // and "Show Volume List" hidden; off when the product key hides it.
    bool ShowLabAdvice = false;
    QString LabText;
    bool ShowVolumeListButton = false;
    bool ShowCreateRaidButton = false; // "Create Virtual RAID Drive"
    // An information message to show after the outcome (icon 2, button
    // mode 2); empty title: none.
    QString MessageTitle;
    QString MessageText;
};
Q_DECLARE_METATYPE(RaidSearchOutcome)

// The texts the dialog shows for a search.
QString RaidSearchingText();        // "Searching RAID Partitions..."
QString RaidScanningTitle();        // "Scanning for RAID Partitions"
QString RaidImportantTitle();       // "Important Information"
QString RaidSelectResultText();     // "Select probable RAID reconstruction from above list ..."
QString RaidNothingFoundText();     // "No RAID Partitions found based on given parameters."
QString RaidNothingFoundMessage();  // the same and "Try again by providing different set of parameters."
QString RaidNoPartitionsText();     // "No RAID Partitions found. Create virtual RAID hard drive ..."
QString RaidLabAdviceText();        // "It is recommended to avail 'Lab Services' ..."
QString RaidBuildTitle();           // "Build RAID"
// A result row's texts: the disk order ("1-2-M-3"; "M1-", "M2-" at RAID 6)
// and the parity order's name by code ("No Parity" at RAID 0).
QString RaidResultOrderText(const RaidResult &result, int members, int level);
QString RaidResultParityText(int parityCode, int level);

// The product key's "HideLabServicesForRAID" (absent: false).
bool HideLabServicesForRaid();

// GlobalApp::RaidVirtualSectors from the members: the smallest present
// member (else the smallest of RaidMemberDefaults) times n - 1 (RAID 5),
// n - 2 (RAID 6) or n (RAID 0).
void ComputeVirtualRaidSize();

class RaidSearch
{
public:
    // Reads one block of the virtual disk: `bytes` from `sector` into
    // `block`; false when it cannot be read. The default reads through the
    // sector dispatcher.
    using BlockReader = RaidPartitionReader::BlockReader;

    RaidSearch();
    explicit RaidSearch(BlockReader reader);

    // Called (from any thread) once per candidate with the progress value,
    // and once with the range before the first step.
    void SetProgressCallbacks(std::function<void(qint64 maximum)> range, std::function<void(qint64 value)> value);

    // The search of a mode: clears GlobalApp::RaidResultsReady and the
    // nothing-found flag, computes the virtual size, clears the results
    // before modes 0 and 2 and runs the mode. Returns how it ended.
    RaidSearchOutcome StartSearch(RaidSearchMode mode);
    RaidSearchOutcome SearchByParameters();
    RaidSearchOutcome SearchAutomatically();
    RaidSearchOutcome ShowStoredResults();

    // Asks the running search to stop at its next stop test (any thread).
    void RequestStop() { m_stop.store(true); }
    // Clears the stop request now, for a search about to start in another
    // thread: that search then keeps a stop asked for in between instead
    // of clearing it as it begins.
    void ClearStopBeforeStart()
    {
        m_stop.store(false);
        m_stopCleared.store(true);
    }
    bool StopRequested() const { return m_stop.load(); }
    bool NothingFound() const { return m_nothingFound; }

    // One candidate applied to the RAID state (members, block size, layout).
    void ApplyCandidate(const RaidCandidate &candidate);
    // GlobalApp::RaidLayout for the level, the parity code (1 to 4) and the
    // delay; RAID 0 whatever the code; another code builds nothing.
    void BuildLayoutMap(int parityCode);
    // Scores GlobalApp::RaidPartitions' first three entries; true when the
    // score is above 0 (Score() gives it). A FAT16 partition whose FAT does
    // not begin F8 FF rejects the candidate.
    bool ScoreCandidate();
    qint32 Score() const { return m_score; }
    // Percentages (score x 100 / 6, 12 or 18 by partition count) and the
    // stable order by percentage, highest first, of GlobalApp::RaidResults.
    static void RankResults(RaidResultList &results);

    // A chosen result applied again with the lenient readers; its
    // partitions in GlobalApp::RaidPartitions. False for an incomplete
    // dynamic-disk database (the list stays empty). Index out of range:
    // the first result.
    bool ApplyResult(int index);
    // Replaces the drive list's virtual RAID entries (kinds 16 to 19) by
    // the virtual disk and, unless `diskOnly`, one "Raid-Vol n" volume per
    // partition; sets GlobalApp::RaidDriveListChanged. The disk (kind 16)
    // carries a VolumeRecord, as every kind outside IsDiskKind does: drive
    // number 255, SectorCount GlobalApp::RaidVirtualSectors, its size text.
    static void AddVirtualRaidDrives(bool diskOnly);

    // The name of a 1024-byte MFT record (update sequence applied; a
    // DOS-namespace name only when no other is there); empty when none.
    static QString ReadMftRecordName(const quint8 *record, int size = 1024);
    // The clusters of the record's $DATA runs (the running sums of the
    // offsets); empty when it has none.
    static std::vector<qint64> ReadMftDataRuns(const quint8 *record, int size = 1024);

private:
    bool ReadBlock(qint64 sector, qint64 bytes, QByteArray &block) const;
    bool ReadUnit(qint64 sector, QByteArray &block) const;
    qint32 ScorePartition(const RaidPartitionRecord &partition, bool *reject);
    qint32 ScoreNtfs(const RaidPartitionRecord &partition);
    qint32 ScoreFat(const RaidPartitionRecord &partition, bool *reject);
    qint32 ScoreExFat(const RaidPartitionRecord &partition);
    void ApplyLdmVolume(const RaidPartitionRecord &partition);
    bool UseLdmDatabase(int parityIndex);
    RaidSearchOutcome NothingFoundOutcome(bool stopped) const;
    RaidSearchOutcome ResultsOutcome(bool stopped) const;
    RaidSearchOutcome AutomaticOutcome() const;
    void Range(qint64 maximum) const;
    void BeginStopTests();
    void Step(qint64 value) const;

    BlockReader m_reader;
    std::function<void(qint64)> m_range;
    std::function<void(qint64)> m_value;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stopCleared{false};
    bool m_nothingFound = false;
    qint32 m_score = 0;
};
