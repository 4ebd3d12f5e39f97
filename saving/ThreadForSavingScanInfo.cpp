#include "saving/ThreadForSavingScanInfo.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "disk/ScanSourceKind.h"
#include "disk/VirtualMachineDisk.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/fat/DosScanInfo.h"
#include "fs/fat/ExFatScanInfo.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/ScanInfoHeader.h"
#include "model/FoundTreeFeed.h"
#include "core/PageAlignedBytes.h"
#include "platform/FileWriteBack.h"
#include "platform/FolderLocation.h"
#include "saving/ScanInfoFormat.h"
#include "saving/ScanInfoWriterParts.h"
#include "signatures/engine/VideoRecords.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSaveFile>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>
#include <vector>

namespace {

namespace O = ScanInfoOffset;

bool IsImageDriveKind(quint8 kind)
{
    return kind == 7 || kind == 9 || kind == 13 || kind == 14;
}

// A u32 into a header block (the block keeps its size).
void PutU32(QByteArray &header, int offset, quint32 value)
{
    char bytes[4];
    WriteLittleEndian32(bytes, value);
    header.replace(offset, 4, bytes, 4);
}

bool Put(QSaveFile &file, const QByteArray &bytes)
{
    return file.write(bytes) == bytes.size();
}

// The entry records, a few hundred bytes each, gathered into writes of
// 4 MiB: the file's own buffer would hand the kernel 16 KiB at a time.
class GatheredOutput final : public QIODevice
{
public:
    explicit GatheredOutput(QIODevice &target) : m_target(target)
    {
        m_held.reserve(kChunk);
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // Hands what is held to the file; false when the file refused it.
    bool Pass()
    {
        if (m_failed)
            return false;
        if (!m_held.isEmpty() && m_target.write(m_held) != m_held.size())
            m_failed = true;
        m_held.resize(0);
        return !m_failed;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        if (m_failed)
            return -1;
        if (m_held.size() + length > kChunk && !Pass())
            return -1;
        if (length >= kChunk)
            return m_target.write(data, length) == length ? length : (m_failed = true, -1);
        m_held.append(data, int(length));
        return length;
    }

private:
    static constexpr int kChunk = 4 << 20;
    QIODevice &m_target;
    QByteArray m_held;
    bool m_failed = false;
};

// The entry records of the model's own writer, put into blocks of 4 MiB
// that a thread of its own hands to the file in turn while the next ones
// are filled: writing then overlaps the encoding instead of taking turns
// with it. The blocks lie on the file's 4 MiB boundaries counted from the
// page the records begin in (a record may run from one block into the
// next), so that they go to the disk past the system's cache where the
// file takes such writes: a file of gigabytes written once would otherwise
// have the system make and fill a page of memory for every 4 KiB of it,
// slower than the disk takes the bytes, and push out of memory what the
// scan still reads. What lies off the alignment at the records' first
// page and after the last whole page is written through the file's own
// handle, and so is every block where the file refuses direct writes, each
// block's writing to the disk then started at once so that the sync of the
// commit finds little left to write. The file is the thread's from the
// first block handed over until Finish(), which leaves its position after
// the last record.
class EntryBlockWriter
{
public:
    static constexpr size_t kBlockBytes = size_t(4) << 20;

    explicit EntryBlockWriter(QSaveFile &file) : m_file(file)
    {
        for (Block &b : m_blocks)
            b.bytes.reset(static_cast<quint8 *>(std::aligned_alloc(kPageAlignment, kBlockBytes)));
        m_ok = std::all_of(m_blocks.begin(), m_blocks.end(), [](const Block &b) { return b.bytes != nullptr; })
               && m_file.flush();
        if (!m_ok)
            return;
        if (ThreadForSavingScanInfo::WriteEntriesDirect)
            m_direct = std::make_unique<platform::DirectFileWrites>(m_file.handle());
        const qint64 start = m_file.pos();
        m_skip = size_t(quint64(start) % kPageAlignment);
        m_base = start - qint64(m_skip);
        m_end = start;
        m_thread.reset(QThread::create([this]() { Run(); }));
        m_thread->start();
    }
    ~EntryBlockWriter() { Finish(); }
    EntryBlockWriter(const EntryBlockWriter &) = delete;
    EntryBlockWriter &operator=(const EntryBlockWriter &) = delete;

    // Where the next record goes, with room for the longest one; null when
    // a write has failed.
    quint8 *Room()
    {
        if (m_at && size_t(m_limit - m_at) >= kLongestFoundEntryRecord)
            return m_at;
        if (!m_at) {
            m_at = NextBlock();
            if (!m_at)
                return nullptr;
            m_at += m_skip;
            return m_at;
        }
        m_spilling = true;
        return m_spill.data();
    }
    // The record put at Room() ends at `end`.
    bool Used(quint8 *end)
    {
        if (!m_spilling) {
            m_at = end;
            return true;
        }
        m_spilling = false;
        const size_t bytes = size_t(end - m_spill.data());
        const size_t fits = std::min(bytes, size_t(m_limit - m_at));
        std::memcpy(m_at, m_spill.data(), fits);
        m_at += fits;
        if (m_at < m_limit)
            return true;
        Hand(kBlockBytes);
        m_at = NextBlock();
        if (!m_at)
            return false;
        std::memcpy(m_at, m_spill.data() + fits, bytes - fits);
        m_at += bytes - fits;
        return true;
    }
    // Why a block was not written, as the system says it (empty when it
    // gave no reason).
    QString ErrorText() const { return m_errno ? qt_error_string(m_errno) : QString(); }
    // Hands the last block over and waits for every block; false when one
    // was not written.
    bool Finish()
    {
        if (m_at) {
            Hand(size_t(m_at - (m_limit - kBlockBytes)));
            m_at = nullptr;
        }
        if (m_thread) {
            {
                QMutexLocker lock(&m_mutex);
                m_quit = true;
            }
            m_changed.wakeAll();
            m_thread->wait();
            m_thread.reset();
            m_ok = m_ok && m_file.seek(m_end);
        }
        return m_ok;
    }

private:
    static constexpr quint64 kBlocks = 4;

    struct FreeBytes
    {
        void operator()(quint8 *p) const { std::free(p); }
    };
    struct Block
    {
        std::unique_ptr<quint8, FreeBytes> bytes;
        size_t size = 0; // from the block's start, the skip of the first included
    };

    // The next block to fill, once the thread is done with it; null when a
    // write has failed.
    quint8 *NextBlock()
    {
        QMutexLocker lock(&m_mutex);
        while (m_ok && m_filled - m_written == kBlocks)
            m_changed.wait(&m_mutex);
        if (!m_ok)
            return nullptr;
        quint8 *block = m_blocks[m_filled % kBlocks].bytes.get();
        m_limit = block + kBlockBytes;
        return block;
    }
    void Hand(size_t bytes)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_blocks[m_filled % kBlocks].size = bytes;
            ++m_filled;
        }
        m_changed.wakeAll();
    }

    // Bytes [from, to) of a block that starts at `offset` of the file.
    bool WriteOwn(const quint8 *block, size_t from, size_t to, qint64 offset)
    {
        if (from >= to)
            return true;
        if (!platform::WriteAllAt(m_file.handle(), block + from, qint64(to - from), offset + qint64(from), &m_errno))
            return false;
        platform::StartWriteBack(m_file.handle(), offset + qint64(from), qint64(to - from));
        return true;
    }
    bool WriteBlock(const quint8 *block, size_t from, size_t to, qint64 offset)
    {
        if (!m_direct || !m_direct->IsOpen())
            return WriteOwn(block, from, to, offset);
        // Whole pages: no page of the file is then written both ways (the
        // system's alignment divides the page's).
        const size_t align = kPageAlignment;
        const size_t first = (from + align - 1) / align * align;
        const size_t last = to / align * align;
        if (first >= last)
            return WriteOwn(block, from, to, offset);
        if (!WriteOwn(block, from, first, offset))
            return false;
        qint64 written = 0;
        if (m_direct->WriteAt(block + first, qint64(last - first), offset + qint64(first), &written)
            != platform::DirectFileWrites::Result::Written) {
            // Refused, or stopped part way: the rest goes through the file's
            // own handle from here on, which takes it or says why not.
            m_direct->Close();
            if (!WriteOwn(block, first + size_t(written), last, offset))
                return false;
        }
        return WriteOwn(block, last, to, offset);
    }

    void Run()
    {
        for (;;) {
            Block *block = nullptr;
            quint64 index = 0;
            {
                QMutexLocker lock(&m_mutex);
                while (!m_quit && m_written == m_filled)
                    m_changed.wait(&m_mutex);
                if (m_written == m_filled || !m_ok)
                    return;
                index = m_written;
                block = &m_blocks[index % kBlocks];
            }
            const qint64 offset = m_base + qint64(index * kBlockBytes);
            const bool written = WriteBlock(block->bytes.get(), index == 0 ? m_skip : 0, block->size, offset);
            {
                QMutexLocker lock(&m_mutex);
                m_ok = m_ok && written;
                if (written)
                    m_end = offset + qint64(block->size);
                ++m_written;
            }
            m_changed.wakeAll();
        }
    }

    QSaveFile &m_file;
    std::unique_ptr<platform::DirectFileWrites> m_direct;
    std::array<Block, kBlocks> m_blocks;
    std::array<quint8, kLongestFoundEntryRecord> m_spill{};
    std::unique_ptr<QThread> m_thread;
    QMutex m_mutex;
    QWaitCondition m_changed;
    quint64 m_filled = 0;  // blocks handed over
    quint64 m_written = 0; // blocks the thread is done with
    bool m_ok = false;
    bool m_quit = false;
    qint64 m_base = 0;     // the file offset of the first block: the page the records begin in
    size_t m_skip = 0;     // the bytes of the first block before the records
    qint64 m_end = 0;      // the file offset after the last block written
    int m_errno = 0;       // of the write that failed
    // The filling side.
    quint8 *m_at = nullptr;
    quint8 *m_limit = nullptr; // the end of the block being filled
    bool m_spilling = false;
};

// The movie records, by key.
QByteArray VideoBlock(quint32 &count)
{
    QByteArray out;
    QList<quint32> keys = gApp.FoundVideoIndex.keys();
    std::sort(keys.begin(), keys.end());
    count = 0;
    for (quint32 key : keys) {
        const FoundVideoRecord *record = gApp.FoundVideoIndex.value(key);
        if (!record)
            continue;
        quint8 stored[kFoundVideoRecordBytes] = {};
        StoreFoundVideoRecord(*record, stored);
        out.append(reinterpret_cast<const char *>(stored), kFoundVideoRecordBytes);
        ++count;
    }
    return out;
}

// The kind of the virtual-machine image the scanned volume is read from:
// the image opened now (its pages or a reopened saved scan put the reads in
// image mode), else the kind a reloaded lost-partition search brought; 0
// for every other source.
quint8 ScanInfoVmImageKind()
{
    if (gApp.VmImageMode == 1 && IsVmImageKind(gApp.VmImageType) && !gApp.VmImagePath.isEmpty())
        return quint8(gApp.VmImageType);
    return IsVmImageKind(gScanInfo.VmImageType) ? gScanInfo.VmImageType : 0;
}

// Whole blocks of `blockBytes` holding `bytes`, the last one filled with zeros.
QByteArray WholeBlocks(QByteArray bytes, quint64 blockBytes)
{
    const quint64 blocks = (quint64(bytes.size()) + blockBytes - 1) / blockBytes;
    bytes.append(QByteArray(int(blocks * blockBytes - quint64(bytes.size())), '\0'));
    return bytes;
}

} // namespace

bool ThreadForSavingScanInfo::WriteEntriesDirect = true;

// The source fields every reader's header begins with.
ScanInfoSourceFields ScanInfoSourceFieldsOf(const FileSystemReader &reader, quint32 sectorUnits)
{
    ScanInfoSourceFields f;
    f.driveNumber = reader.DriveNumber;
    f.sectorUnits = sectorUnits;
    const QString path = reader.SourcePath.left(259);
    for (int i = 0; i < path.size(); ++i)
        f.source.sourcePath[i] = path.at(i).unicode();
    FillScanInfoDiskIdentity(f.source, reader.DriveNumber, gApp.DriveList);
    const Drive *selected = gApp.SelectedDrive;
    f.source.driveKind = selected ? selected->Kind : 0;
    f.source.inImage = selected && IsImageDriveKind(selected->Kind) ? 1 : 0;
    f.source.vmImageType = ScanInfoVmImageKind();
    // What tells the volume from look-alikes when the scan is resumed.
    f.source.marks = reader.SourceVolumeMarks();
    return f;
}

// The sector units of the header: the reader's own, which its geometry and
// the FAT copy are counted in.
quint32 ScanInfoReaderUnits(const FileSystemReader &reader)
{
    return IsScanInfoSectorUnits(reader.SectorUnits) ? reader.SectorUnits : 1;
}

// NTFS records found by the FAT and exFAT cluster searches, by key.
QByteArray ScanInfoRemnantBlock(quint32 &count)
{
    QByteArray out;
    count = 0;
    if (!gApp.NtfsReader)
        return out;
    const QHash<quint32, NtfsRecordLocation> &table = gApp.NtfsReader->RemnantRecords;
    QList<quint32> keys = table.keys();
    std::sort(keys.begin(), keys.end());
    for (quint32 key : keys)
        AppendNtfsRemnantRecord(out, table.value(key));
    count = quint32(keys.size());
    return out;
}

ThreadForSavingScanInfo::ThreadForSavingScanInfo(QObject *parent)
    : QThread(parent), m_ownFeed(new FoundTreeFeed)
{
    m_feed = m_ownFeed;
    gApp.ScanStopRequested = 0;
}

ThreadForSavingScanInfo::~ThreadForSavingScanInfo()
{
    m_wake.wakeAll();
    wait();
    m_credential.fill(QLatin1Char('\0'));
    LendReadersTheFeed(false);
    if (m_loadedSelected) {
        if (gApp.SelectedDrive == m_loadedSelected)
            gApp.SelectedDrive = nullptr;
        FreeDrive(m_loadedSelected);
    }
    delete m_ownFeed;
}

QString ThreadForSavingScanInfo::FilePath() const
{
    int n = 0;
    while (n < 255 && m_path[n])
        ++n;
    return QString::fromUtf16(m_path, n);
}

bool ThreadForSavingScanInfo::SaveKindOfDrive(const Drive *drive, quint8 &fileSysKind, quint32 &sectorUnits)
{
    if (!drive)
        return false;
    if (IsVolumeSetKind(drive->Kind) && drive->Volume()) {
        const VolumeRecord *v = drive->Volume();
        fileSysKind = v->FsCode == 4 ? quint8(FileSysFat) : v->FileSysKind;
        sectorUnits = v->SectorUnits;
        return true;
    }
    if ((drive->Kind == DriveKindFixedDisk || drive->Kind == DriveKindRemovableDisk
         || drive->Kind == DriveKindDiskImage || drive->Kind == DriveKindRemovableDiskImage)
        && drive->Disk()) {
        fileSysKind = FileSysFat;
        sectorUnits = drive->Disk()->SectorUnits;
        return true;
    }
    return false;
}

QString ThreadForSavingScanInfo::KeepRefusal(const Drive *selected)
{
    if (!selected || (selected->Kind != DriveKindVirtualRaidDisk && selected->Kind != DriveKindVirtualRaidVolume))
        return {};
    return tr("A scan of a RAID set cannot be kept: the scan information would record neither the set's members "
              "nor its layout, so it could never be resumed. Recover the files now, or build the set again on the "
              "RAID page and scan it later.");
}

void ThreadForSavingScanInfo::SetSaveParams(const char16_t *path, quint8 mode, quint32 requestId)
{
    {
        QMutexLocker lock(&m_mutex);
        m_mode = mode;
        m_requestId = requestId;
        std::memset(m_path, 0, sizeof m_path);
        for (int i = 0; path && i < 255 && path[i]; ++i)
            m_path[i] = path[i];
        if (mode == 1 && !SaveKindOfDrive(gApp.SelectedDrive, m_fileSysKind, m_sectorUnits))
            m_fileSysKind = 0; // not the kind of an earlier save or load
        if (m_sectorUnits == 0)
            m_sectorUnits = 1;
    }
    StartOrStop();
}

void ThreadForSavingScanInfo::StartOrStop()
{
    if (!isRunning()) {
        start(QThread::LowPriority);
        return;
    }
    gApp.ScanStopRequested = 1;
    m_wake.wakeAll();
}

void ThreadForSavingScanInfo::run()
{
    QMutexLocker lock(&m_mutex);
    gApp.ScanPaused = 1;
    if (m_mode == 1)
        RunSave();
    else
        RunLoad();
    gApp.ScanPaused = 0;
    gApp.ScanStopRequested = 0;
}

void ThreadForSavingScanInfo::RunSave()
{
    m_lastError.clear();
    emit SaveScanMaxProgressValue(gApp.FoundEntryCount);
    gScanInfo.ProgressCounter = 1;
    emit SaveScanProgressValue(1);
    bool known = true;
    bool saved = false;
    switch (m_fileSysKind) {
    case FileSysFat: saved = SaveFatScanInfo(); break;
    case FileSysExFat: saved = SaveExFatScanInfo(); break;
    case FileSysNtfs: saved = SaveNtfsScanInfo(); break;
    case FileSysExt: saved = SaveExtScanInfo(); break;
    case FileSysHfsPlus:
    case FileSysHfs: saved = SaveHfsScanInfo(); break;
    case FileSysApfs: saved = SaveApfsScanInfo(); break;
    case FileSysBtrfs: saved = SaveBtrfsScanInfo(); break;
    case FileSysLogicalImage: saved = SaveCloudScanInfo(); break;
    default:
        // The scanned drive went from the drive list (a refresh after a
        // device change) or is of no kind a scan is kept for: say so rather
        // than fail without a word.
        known = false;
        Refuse(tr("The scanned drive is no longer in the drive list, so its scan information cannot be saved."));
        break;
    }
    if (known)
        gApp.ScanInfoStored = saved ? 1 : 0;
    if (gApp.ScanStopRequested)
        emit AbortProcess(m_requestId);
    else
        emit CompleteProcess(m_requestId);
}

bool ThreadForSavingScanInfo::Refuse(const QString &sentence)
{
    m_lastError = sentence;
    emit ScanFileStatus(sentence);
    return false;
}

bool ThreadForSavingScanInfo::WriteScanInfo(quint8 fileSysKind, QByteArray header,
                                            const std::function<bool(QSaveFile &)> &state, qint64 entryCount)
{
    if (!gApp.SelectedDrive)
        return Refuse(tr("No scanned drive is selected; the scan information cannot be saved."));
    if (const QString refusal = KeepRefusal(gApp.SelectedDrive); !refusal.isEmpty())
        return Refuse(refusal);
    const QString path = FilePath();
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        m_lastError = tr("Invalid Handle");
        emit ScanFileStatus(m_lastError);
        return false;
    }
    auto failed = [&](QString why = QString()) {
        if (why.isEmpty())
            why = file.errorString();
        file.cancelWriting();
        return Refuse(tr("The scan information could not be written to \"%1\": %2").arg(path, why));
    };

    QByteArray drives;
    const quint16 driveCount = AppendScanInfoDriveList(drives, gApp.DriveList);
    if (gApp.SelectedDrive)
        AppendScanInfoSelectedDrive(drives, *gApp.SelectedDrive);

    ScanInfoSourceContext context;
    context.locationKind = gApp.LocationScanKind;
    if (context.locationKind == 1 || context.locationKind == 2) {
        context.documentsFolder = platform::Locations().SpecialFolder(1);
        context.desktopFolder = platform::Locations().SpecialFolder(2);
    }
    context.locationFolder = gApp.LocationScanPath;
    context.vmImageType = ScanInfoVmImageKind();
    context.vmImagePath = gApp.VmImagePath;
    context.selected = gApp.SelectedDrive;
    context.untitledDisk = tr("Untitled Disk");
    const bool bitLocker = fileSysKind == FileSysFat || fileSysKind == FileSysExFat || fileSysKind == FileSysNtfs;
    const QByteArray source = BuildScanInfoSourceBlock(ScanInfoDateText(QDateTime::currentDateTime()),
                                                       ScanInfoSourceText(context), gApp.SelectedDrive, bitLocker);

    ScanInfoCommonFields common;
    common.fileSysKind = fileSysKind;
    common.remnantCount = ReadLittleEndian32(header.constData() + O::RemnantCount);
    common.videoCount = ReadLittleEndian32(header.constData() + O::VideoCount);
    common.totalBytes = gApp.FoundTotalBytes;
    common.entryCount = entryCount >= 0 ? quint32(entryCount) : gApp.FoundEntryCount;
    common.scanMode = quint8(header.at(O::ScanMode));
    common.driveCount = driveCount;
    common.product = gApp.Product;
    WriteScanInfoCommonFields(header.data(), common);

    if (!Put(file, header) || !Put(file, source) || !state(file) || !Put(file, drives))
        return failed();

    gScanInfo.EntryWriteCursor = nullptr;
    gScanInfo.ProgressCounter = 1;
    // After each entry: the progress, then the end of the list or a stop.
    enum class Step { More, Last, Stopped };
    const auto stepDone = [this]() {
        ++gScanInfo.ProgressCounter;
        if (gScanInfo.ProgressCounter % 50 == 0 || gScanInfo.ProgressCounter == 2)
            emit SaveScanProgressValue(gScanInfo.ProgressCounter);
        if (!gScanInfo.EntryWriteCursor)
            return Step::Last;
        return gApp.ScanStopRequested ? Step::Stopped : Step::More;
    };
    Step step = gApp.FoundListHead ? Step::More : Step::Last;
    if (EntryWriter) {
        GatheredOutput entries(file);
        while (step == Step::More) {
            if (!EntryWriter(entries))
                return failed();
            step = stepDone();
        }
        if (step == Step::Last && !entries.Pass())
            return failed();
    } else {
        // The model's own records, a block at a time.
        EntryBlockWriter entries(file);
        while (step == Step::More) {
            quint8 *const at = entries.Room();
            if (!at || !entries.Used(PutScanInfoEntryAtCursor(at)))
                break;
            step = stepDone();
        }
        if (!entries.Finish())
            return failed(entries.ErrorText());
    }
    if (step == Step::Stopped) {
        // Stopped: nothing is kept, an older file stays as it was.
        file.cancelWriting();
        m_lastError = tr("Saving the scan information was stopped.");
        return false;
    }
    if (!file.commit())
        return Refuse(tr("The scan information could not be written to \"%1\": %2").arg(path, file.errorString()));
    return true;
}

bool ThreadForSavingScanInfo::SaveFatScanInfo()
{
    const CDosPartition *r = gApp.FatReader;
    if (!r)
        return Refuse(tr("There is no FAT scan to save."));
    const quint32 units = ScanInfoReaderUnits(*r);
    FatScanInfoHeader h;
    static_cast<ScanInfoSourceFields &>(h) = ScanInfoSourceFieldsOf(*r, units);
    h.fatSize = r->FatSize;
    h.rootCluster = r->RootCluster;
    h.usedClusterMapBytes = r->UsedClusterMap ? r->UsedClusterMapBytes : 0;
    h.sectorsPerCluster = r->SectorsPerCluster;
    h.fatKind = r->FatKind;
    h.fatGeometrySource = r->FatGeometrySource;
    h.reservedSectors = r->ReservedSectors;
    h.rootDirSectors = r->RootDirSectors;
    h.ntfsRemnantClusterSectors = r->NtfsRemnantClusterSectors;
    h.alternateRead = r->AlternateRead;
    h.volumeStart = r->VolumeStartSector;
    h.volumeEnd = r->VolumeEndSector;
    h.volumeSectors = r->VolumeSectorCount;

    const bool storeFat = h.fatSize != 0 && h.fatGeometrySource != 2;
    const quint64 fatBytes = quint64(h.fatSize) * units * 512;
    if (storeFat && (!r->FatImage || r->FatBytes() != fatBytes))
        return Refuse(tr("The FAT of this scan is not in memory; its scan information cannot be saved."));

    quint32 remnants = 0, videos = 0;
    const QByteArray remnantBlock = ScanInfoRemnantBlock(remnants);
    const QByteArray videoBlock = VideoBlock(videos);
    QByteArray header(kScanInfoHeaderBytes, '\0');
    StoreFatScanInfoHeader(header, h);
    PutU32(header, O::RemnantCount, remnants);
    PutU32(header, O::VideoCount, videos);
    return WriteScanInfo(FileSysFat, header, [&](QSaveFile &file) {
        if (storeFat
            && file.write(reinterpret_cast<const char *>(r->FatImage), qint64(fatBytes)) != qint64(fatBytes))
            return false;
        if (h.usedClusterMapBytes
            && file.write(reinterpret_cast<const char *>(r->UsedClusterMap), h.usedClusterMapBytes)
                   != qint64(h.usedClusterMapBytes))
            return false;
        return Put(file, remnantBlock) && Put(file, videoBlock);
    });
}

bool ThreadForSavingScanInfo::SaveExFatScanInfo()
{
    CexFAT *r = gApp.ExFatReader;
    if (!r)
        return Refuse(tr("There is no exFAT scan to save."));
    const quint32 units = ScanInfoReaderUnits(*r);
    const quint64 block = quint64(units) * 512;
    ExFatScanInfoHeader h;
    static_cast<ScanInfoSourceFields &>(h) = ScanInfoSourceFieldsOf(*r, units);
    h.fatLength = r->FatLength;
    h.rootCluster = r->RootCluster;
    h.heapStart = r->HeapStart;
    h.fatRemnantCluster = r->FatRemnantCluster;
    h.volumeFormat = r->VolumeFormat;
    h.fatState = r->FatState;
    h.fatOffset = r->FatOffset;
    h.sectorsPerCluster = quint16(r->SectorsPerCluster);
    h.imageMode = r->ImageMode;
    h.volumeStart = r->VolumeStart;
    h.volumeEnd = r->VolumeEnd;
    h.volumeLength = r->VolumeLength;
    h.clusterCount = r->ClusterCount;
    h.ntfsRemnantCluster = r->NtfsRemnantCluster;

    // The reader copies only the part of the FAT that describes clusters:
    // the stored count is that copy's, in whole blocks.
    QByteArray fat;
    if (h.fatState != ExFatNoFat) {
        fat = WholeBlocks(r->FatCopyBytes(), block);
        h.fatLength = quint32(quint64(fat.size()) / block);
    }
    const QByteArray clusterMap = WholeBlocks(ExFatClusterMap, block);

    quint32 remnants = 0, videos = 0;
    const QByteArray remnantBlock = ScanInfoRemnantBlock(remnants);
    const QByteArray videoBlock = VideoBlock(videos);
    QByteArray header(kScanInfoHeaderBytes, '\0');
    StoreExFatScanInfoHeader(header, h);
    PutU32(header, 12, quint32(ExFatClusterMap.size()));
    PutU32(header, O::RemnantCount, remnants);
    PutU32(header, O::VideoCount, videos);
    return WriteScanInfo(FileSysExFat, header, [&](QSaveFile &file) {
        return Put(file, fat) && Put(file, clusterMap) && Put(file, remnantBlock) && Put(file, videoBlock);
    });
}

bool ThreadForSavingScanInfo::SaveNtfsScanInfo()
{
    const NTFileSys *r = gApp.NtfsReader;
    if (!r)
        return Refuse(tr("There is no NTFS scan to save."));
    const quint32 units = ScanInfoReaderUnits(*r);
    NtfsScanInfoHeader h;
    static_cast<ScanInfoSourceFields &>(h) = ScanInfoSourceFieldsOf(*r, units);
    h.recordsPerRead = r->RecordsPerRead;
    h.fatClusterEstimate = r->FatClusterEstimate;
    h.mftFirstSector = r->MftFirstSector;
    h.mftMirrFirstSector = r->MftMirrFirstSector;
    const bool runList = !r->MftRunList.isEmpty();
    const QByteArray runs = r->MftRunList.left(r->MftRunList.size() / kMftRunBytes * kMftRunBytes);
    h.mftRunCount = quint32(runs.size() / kMftRunBytes);
    h.mftRunListLength = quint32(runs.size());
    h.baseRecordNumber = r->BaseRecordNumber;
    h.sectorsPerCluster = r->SectorsPerCluster;
    h.imageRead = r->ImageRead;
    h.partitionFirstSector = quint64(r->PartitionFirstSector);
    h.lastSector = quint64(r->LastSector);
    h.volumeSectors = quint64(r->VolumeSectors);

    // The deep scan's records, by key (and place, for records of one key).
    std::vector<const NtfsRecordLocation *> located;
    located.reserve(size_t(r->LocationById.size()));
    for (auto it = r->LocationById.cbegin(); it != r->LocationById.cend(); ++it)
        if (it.value())
            located.push_back(it.value());
    std::sort(located.begin(), located.end(), [](const NtfsRecordLocation *a, const NtfsRecordLocation *b) {
        // By value: the packed fields cannot be bound to references.
        return std::make_tuple(quint32(a->id), quint64(a->sector), quint16(a->slotOffset))
            < std::make_tuple(quint32(b->id), quint64(b->sector), quint16(b->slotOffset));
    });
    QByteArray records;
    for (const NtfsRecordLocation *l : located)
        AppendNtfsRemnantRecord(records, *l);

    quint32 videos = 0;
    const QByteArray videoBlock = VideoBlock(videos);
    QByteArray chain;
    quint32 chainCount = 0;
    for (const NtfsEmptyDeletedFile *n = r->EmptyDeletedHead; n; n = n->next, ++chainCount) {
        AppendNtfsChainNode(chain, *n);
        if (n->runRecords)
            chain.append(reinterpret_cast<const char *>(n->runRecords), int(n->runRecordBlockSize));
    }

    QByteArray header(kScanInfoHeaderBytes, '\0');
    StoreNtfsScanInfoHeader(header, h);
    if (runList) {
        header[27] = 7;
        header[O::MftRunListHeld] = 1;
    }
    PutU32(header, O::RemnantCount, quint32(located.size()));
    PutU32(header, O::VideoCount, videos);
    PutU32(header, O::NtfsChainCount, chainCount);
    return WriteScanInfo(FileSysNtfs, header, [&](QSaveFile &file) {
        return (!runList || Put(file, runs)) && Put(file, records) && Put(file, videoBlock) && Put(file, chain);
    });
}

// The ext, HFS+, APFS and BTRFS writers are in ScanInfoLinuxMac.cpp, the
// AFF4-L writer in ScanInfoCloud.cpp.
