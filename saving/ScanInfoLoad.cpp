// ThreadForSavingScanInfo's load: a saved scan becomes the live scan again
// without rescanning. The blocks before the entries are read and parsed
// first (every count checked against the bytes that remain); the reader of
// its kind takes the header and finds the source again, takes its state
// back, the drive list and the scanned drive are rebuilt, and the stored
// entries, read from the file a window at a time, go into the result model
// as if the reader had just found them.
#include "saving/ThreadForSavingScanInfo.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/BitLockerVolume.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualMachineDisk.h"
#include "fs/common/ReaderSource.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/BtrfsScanInfo.h"
#include "fs/ext_btrfs/ExtScanInfo.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/hfs_apfs/ApfsScanInfo.h"
#include "fs/hfs_apfs/HfsScanInfo.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/logical_image/CloudFileSys.h"
#include "fs/ntfs/NTFileSys.h"
#include "fs/ntfs/NtfsRecords.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "model/FoundTreeFeed.h"
#include "saving/ProgramReaders.h"
#include "signatures/engine/VideoRecords.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <array>
#include <functional>
#include <limits>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

namespace O = ScanInfoOffset;

// The root kind of a file-system kind; 0 for a kind without one.
quint8 RootKindOf(quint8 fileSysKind)
{
    switch (fileSysKind) {
    case FileSysFat: return RootKindFat;
    case FileSysExFat: return RootKindExFat;
    case FileSysNtfs: return RootKindNtfs;
    case FileSysExt: return RootKindExt;
    case FileSysHfsPlus: return RootKindHfsPlus;
    case FileSysApfs: return RootKindApfs;
    case FileSysBtrfs: return RootKindBtrfs;
    case FileSysLogicalImage: return RootKindLogicalImage;
    default: return 0;
    }
}

bool IsDiskDriveKind(quint8 kind)
{
    return kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk || kind == DriveKindDiskImage
           || kind == DriveKindRemovableDiskImage;
}

// Whether the NTFS reader has anything to take from the header.
bool NtfsHeaderUsed(const char *h)
{
    return ReadLittleEndian64(h + 37) != 0 || ReadLittleEndian32(h + O::RemnantCount) != 0 || h[27] == 7;
}

// The scanned drive is a disk, or a FAT volume with the signature-scan
// mark: the page counts found files by FileFoundForPID.
bool CountsFoundFiles(const Drive *d)
{
    if (!d)
        return false;
    if (IsDiskDriveKind(d->Kind))
        return true;
    const VolumeRecord *v = d->Volume();
    return v && reinterpret_cast<const quint8 *>(v)[492] == 16 && v->FileSysKind == FileSysFat;
}

// The source text of the source block, up to its zero, at most 255 units.
QString SourceTextOf(const QByteArray &block)
{
    QString text;
    for (int i = 0; i < 255; ++i) {
        const char16_t unit = ReadLittleEndian16(block.constData() + ScanInfoSourceBlockOffset::SourceText + 2 * i);
        if (!unit)
            break;
        text += QChar(unit);
    }
    return text;
}

// The readers made on this worker thread, which ends with the job, live on
// in `owner`.
void HandReadersTo(QThread *owner)
{
    ForEachProgramReader([owner](FileSystemReader &reader) {
        QObject *engine = reader.SignatureEngine;
        if (reader.thread() == QThread::currentThread())
            reader.moveToThread(owner);
        if (engine && !engine->parent() && engine->thread() == QThread::currentThread())
            engine->moveToThread(owner);
    });
}

// Chunks for the pieces of the reading thread, mapped and their pages made
// resident on threads of their own a few ahead of use: the page faults of
// the new memory (the most of what filling it costs) are then neither the
// reading thread's nor the loading thread's. A chunk asked for when none is
// ready is mapped on the spot. At most `limit` are made ahead in all (what
// the rest of the file can fill), so that a small file costs no more than
// it needs; the ones never taken are unmapped at the end. The `spans` (the
// nodes and tags the indexes set apart for the load, the blocks of the File
// Type view's lists) are made resident
// front to back, as the inserts will use them: each on a thread of its own
// where the machine has cores to spare, else between chunks.
class ChunkSupply
{
public:
    using Span = std::pair<void *, size_t>;

    ChunkSupply(quint64 limit, std::vector<Span> spans) : m_limit(limit), m_spans(std::move(spans))
    {
        if (m_limit == 0)
            return;
        // One mapping for every chunk made ahead, each given back on its own
        // like a chunk of MapChunk(): the threads then only make pages
        // resident, which they can do side by side, and never wait for each
        // other to map.
        if (m_limit <= size_t(-1) / FoundEntryPool::kChunkBytes) {
            void *mapped = ::mmap(nullptr, size_t(m_limit) * FoundEntryPool::kChunkBytes, PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped != MAP_FAILED)
                m_region = static_cast<char *>(mapped);
        }
        const int threads = m_region && QThread::idealThreadCount() >= 4 ? 2 : 1;
        // With cores to spare each span gets a thread of its own.
        const bool spanThreads = m_region && !m_spans.empty() && QThread::idealThreadCount() >= 6;
        for (int i = 0; i < threads; ++i) {
            m_threads.emplace_back(QThread::create([this, i, spanThreads]() { Run(i == 0 && !spanThreads); }));
            m_threads.back()->start();
        }
        for (size_t i = 0; spanThreads && i < m_spans.size(); ++i) {
            m_threads.emplace_back(QThread::create([this, i]() {
                while (!m_stopSpans.load(std::memory_order_relaxed) && PopulateSpan(m_spans[i])) {
                }
            }));
            m_threads.back()->start();
        }
    }
    ~ChunkSupply()
    {
        {
            QMutexLocker lock(&m_mutex);
            m_quit = true;
        }
        m_stopSpans = true;
        m_changed.wakeAll();
        for (const std::unique_ptr<QThread> &t : m_threads)
            t->wait();
        for (char *chunk : m_ready)
            FoundEntryPool::UnmapChunk(chunk);
        // The region's chunks never begun.
        for (quint64 i = m_made; m_region && i < m_limit; ++i)
            FoundEntryPool::UnmapChunk(m_region + i * FoundEntryPool::kChunkBytes);
    }
    ChunkSupply(const ChunkSupply &) = delete;
    ChunkSupply &operator=(const ChunkSupply &) = delete;

    // A chunk of FoundEntryPool::kChunkBytes; null when memory runs out.
    char *Take()
    {
        {
            QMutexLocker lock(&m_mutex);
            if (!m_ready.empty()) {
                char *chunk = m_ready.front();
                m_ready.erase(m_ready.begin());
                m_changed.wakeAll();
                return chunk;
            }
        }
        return FoundEntryPool::MapChunk();
    }

private:
    static constexpr size_t kAhead = 4;
    static constexpr size_t kPageBytes = 4096;
    static constexpr size_t kSpanStep = size_t(1) << 20;

    // Every page of [at, at + bytes) made resident; writing one byte (the
    // zero it holds) is the way where the system has no call for it. Only
    // for memory no other thread writes yet.
    static void Populate(char *at, size_t bytes)
    {
#ifdef MADV_POPULATE_WRITE
        if (::madvise(at, bytes, MADV_POPULATE_WRITE) == 0)
            return;
#endif
        for (size_t i = 0; i < bytes; i += kPageBytes)
            *static_cast<volatile char *>(at + i) = 0;
    }

    // The next stretch of each span; false when none is left.
    bool PopulateSpans()
    {
        bool more = false;
        for (Span &span : m_spans)
            more = PopulateSpan(span) || more;
        return more;
    }
    // The next stretch of one span; false when none is left.
    static bool PopulateSpan(Span &span)
    {
        const size_t step = std::min(span.second, kSpanStep);
        if (step == 0)
            return false;
#ifdef MADV_POPULATE_WRITE
        // Pages the inserts may be writing already: only the call that
        // leaves what they hold alone will do.
        ::madvise(span.first, step, MADV_POPULATE_WRITE);
#endif
        span.first = static_cast<char *>(span.first) + step;
        span.second -= step;
        return span.second > 0;
    }

    // The spans are made resident by the first thread alone.
    void Run(bool spans)
    {
        bool spansLeft = spans && !m_spans.empty();
        for (;;) {
            if (spansLeft)
                spansLeft = PopulateSpans();
            char *chunk = nullptr;
            {
                QMutexLocker lock(&m_mutex);
                while (!m_quit && m_ready.size() + m_making >= kAhead)
                    m_changed.wait(&m_mutex);
                if (m_quit || m_made >= m_limit)
                    return;
                if (m_region)
                    chunk = m_region + m_made * FoundEntryPool::kChunkBytes;
                ++m_made;
                ++m_making;
            }
            if (!chunk)
                chunk = FoundEntryPool::MapChunk();
            if (chunk)
                Populate(chunk, FoundEntryPool::kChunkBytes);
            QMutexLocker lock(&m_mutex);
            --m_making;
            if (!chunk)
                return;
            try {
                m_ready.push_back(chunk);
            } catch (const std::bad_alloc &) {
                FoundEntryPool::UnmapChunk(chunk);
                return;
            }
        }
    }

    const quint64 m_limit;
    std::vector<Span> m_spans; // what is left of each
    char *m_region = nullptr;  // the chunks made ahead, in turn; null: each mapped on its own
    std::vector<std::unique_ptr<QThread>> m_threads;
    QMutex m_mutex;
    QWaitCondition m_changed;
    std::vector<char *> m_ready; // oldest first
    quint64 m_made = 0;  // chunks begun
    size_t m_making = 0; // chunks being made now
    bool m_quit = false;
    std::atomic<bool> m_stopSpans{false};
};

// One stored entry as the load files it: its fields (pointers null), its
// blocks, and its name: the units right behind `piece`, a piece of pool
// memory the model's record takes, or in `spare` for a record without one.
// In a block of the reading thread the fields of a record with a piece are
// in the piece (`entry` unused): the cache lines the loading thread takes
// from the reading thread's are then mostly the ones it writes anyway. A
// file with a piece has the number of its written extension too (the
// reading thread's NumberedExtensions count), 0 otherwise.
struct LoadRecord
{
    FoundEntry entry{};
    std::unique_ptr<FoundEntryForks> forks;
    std::unique_ptr<FoundEntryExtent> extent;
    FoundEntry *piece = nullptr;
    size_t nameUnits = 0;
    quint16 extensionNumber = 0;
    std::u16string spare;

    std::u16string_view Name() const
    {
        if (!piece)
            return std::u16string_view(spare.data(), spare.size());
        return std::u16string_view(
            reinterpret_cast<const char16_t *>(reinterpret_cast<const char *>(piece) + sizeof(FoundEntry)),
            nameUnits);
    }
    // The fields and blocks move (`from` is filled again), the spare name swaps.
    void TakeFrom(LoadRecord &from)
    {
        // A record with a piece has its fields there (the block's slot only
        // points at it): read where the model's record will be written.
        entry = from.piece ? *from.piece : from.entry;
        entry.name = nullptr;
        forks = std::move(from.forks);
        extent = std::move(from.extent);
        piece = from.piece;
        nameUnits = from.nameUnits;
        extensionNumber = from.extensionNumber;
        if (!piece)
            spare.swap(from.spare);
    }
};

// The stored entries, read from the file and decoded a block at a time on a
// thread of their own ahead of the load that files them, so that reading and
// decoding overlap the filing instead of taking turns with it. The reading
// thread also writes each record's name, straight from the file's bytes,
// into the piece of pool memory the model's record will take (chunks of its
// own, lent to the model's pool as the load reaches them): the loading
// thread then neither copies the name nor touches it, nor takes the page
// faults of the new memory. The blocks go round: a taken block is filled
// again. On a machine of one core the records are read in the loading
// thread as they are asked for, without pieces. The image is the reading
// thread's until Finish(): what NextEntryView notes in it (a cut end, a read
// fault) is read after that. Aligned to a cache line, as its members are
// parted by the thread that writes them (nothing beside the object shares
// the line of the reading thread's last ones).
class alignas(64) EntryReadAhead
{
public:
    explicit EntryReadAhead(ScanInfoImage &image) : m_image(image)
    {
        if (!ThreadForSavingScanInfo::ReadEntriesAhead || QThread::idealThreadCount() < 2)
            return;
        // The pieces take about the bytes of the records they come from.
        std::vector<ChunkSupply::Span> spans;
        {
            QMutexLocker lock(&gApp.FoundModelMutex);
            // The parents' tags lie beside the id index's nodes.
            spans = {gApp.FoundIdIndex.reservedNodes(), gApp.FoundChildrenIndex.reservedNodes(),
                     gApp.FoundIdIndex.reservedTags(), gApp.TypeFiledFiles.reservedBlocks()};
        }
        m_supply = std::make_unique<ChunkSupply>(image.EntryBytesLeft() / FoundEntryPool::kChunkBytes + 1,
                                                 std::move(spans));
        m_thread.reset(QThread::create([this]() { Produce(); }));
        m_thread->start();
    }
    ~EntryReadAhead() { Finish(); }
    EntryReadAhead(const EntryReadAhead &) = delete;
    EntryReadAhead &operator=(const EntryReadAhead &) = delete;

    // The next record, taken into `out`; false after the last one.
    bool Next(LoadRecord &out)
    {
        if (!m_thread) {
            if (m_ended || !m_image.NextEntryView(m_view))
                return false;
            out.entry = m_view.entry;
            out.forks = std::move(m_view.forks);
            out.extent = std::move(m_view.extent);
            out.piece = nullptr;
            out.nameUnits = m_view.nameUnits;
            out.extensionNumber = 0;
            out.spare.resize(m_view.nameUnits);
            CopyRecordName(m_view.nameBytes, m_view.nameUnits, out.spare.data());
            return true;
        }
        for (;;) {
            if (m_ended)
                return false;
            if (m_current) {
                if (m_at < m_current->count) {
                    AskAhead(*m_current, m_at);
                    out.TakeFrom(m_current->records[size_t(m_at++)]);
                    return true;
                }
                const bool last = m_current->last;
                m_current = nullptr;
                bool refill = false;
                {
                    QMutexLocker lock(&m_mutex);
                    ++m_taken;
                    refill = m_filled - m_taken == kBlocks - kRefill;
                }
                // The reading thread, asleep with every block filled, is
                // woken once there is room for several: each waking costs
                // this thread a call into the system.
                if (refill)
                    m_changed.wakeAll();
                if (last) {
                    m_ended = true;
                    return false;
                }
            }
            {
                QMutexLocker lock(&m_mutex);
                while (m_taken == m_filled)
                    m_changed.wait(&m_mutex);
                m_current = &m_blocks[m_taken % kBlocks];
                m_at = 0;
            }
            if (!m_current->newChunks.empty()) {
                // Lent before the model takes a record of them; a chunk the
                // pool cannot note leaves its pieces unused.
                QMutexLocker lock(&gApp.FoundModelMutex);
                for (char *chunk : m_current->newChunks)
                    gApp.FoundPool.Lend(chunk);
            }
        }
    }

    // Ends the reading thread (at its next block when it is still reading)
    // and hands the chunks it filled to the model's pool; those the pool has
    // not taken hold no record of the model and are unmapped.
    void Finish()
    {
        if (!m_thread)
            return;
        {
            QMutexLocker lock(&m_mutex);
            m_quit = true;
        }
        m_changed.wakeAll();
        m_thread->wait();
        m_thread.reset();
        m_supply.reset();
        QMutexLocker lock(&gApp.FoundModelMutex);
        for (char *chunk : m_chunks)
            if (!gApp.FoundPool.Own(chunk))
                FoundEntryPool::UnmapChunk(chunk);
        m_chunks.clear();
    }

private:
    static constexpr int kBlockRecords = 256;
    static constexpr quint64 kBlocks = 32;
    // The blocks free before a reading thread that found none free reads on.
    static constexpr quint64 kRefill = 16;

    struct Block
    {
        std::array<LoadRecord, kBlockRecords> records;
        std::vector<char *> newChunks; // first used by this block's pieces
        int count = 0;
        bool last = false;
    };

    // A cache line the loading thread is about to read and then write,
    // asked for ahead and for writing: it was written last on the reading
    // thread's core, and a line only read first would have to be taken
    // from that core a second time when it is written.
    static void AskForWrite(const void *at)
    {
#if defined(__x86_64__) || defined(__i386__)
        asm volatile("prefetchw %0" : : "m"(*static_cast<const char *>(at)));
#else
        __builtin_prefetch(at, 1);
#endif
    }

    // Before the record at `at` of a block is taken: the lines of the slot
    // a few records on (what the reading thread set besides the fields)
    // and, for a record a little nearer, those of its piece (its fields,
    // which the model's record is then written over), so that they arrive
    // while the records before them are filed.
    static void AskAhead(const Block &block, int at)
    {
        constexpr int kSlotAhead = 16;
        constexpr int kPieceAhead = 8;
        if (at + kSlotAhead < block.count) {
            const LoadRecord &slot = block.records[size_t(at + kSlotAhead)];
            AskForWrite(&slot.forks);
            AskForWrite(reinterpret_cast<const char *>(&slot + 1) - 1);
        }
        if (at + kPieceAhead < block.count) {
            const LoadRecord &ahead = block.records[size_t(at + kPieceAhead)];
            if (const FoundEntry *piece = ahead.piece) {
                // Every line of the record: a piece is only 8-aligned, so
                // its 128 bytes mostly touch three.
                const char *fields = reinterpret_cast<const char *>(piece);
                AskForWrite(fields);
                AskForWrite(fields + 64);
                AskForWrite(fields + sizeof(FoundEntry) - 1);
                // The name is read too: a folder's for its tree item, a
                // file's without an extension number by the File Type
                // filing (its extension at the end).
                if (ahead.extensionNumber == 0) {
                    const char *name = fields + sizeof(FoundEntry);
                    const char *end = name + 2 * ahead.nameUnits;
                    for (const char *at = name; at < end; at += 64)
                        __builtin_prefetch(at);
                    __builtin_prefetch(end);
                }
            }
        }
    }

    // A piece for a record with `units` name units behind it, its name
    // pointer set; null when memory runs out.
    FoundEntry *NewPiece(size_t units, Block &block)
    {
        const size_t bytes = (sizeof(FoundEntry) + (units + 1) * sizeof(char16_t) + FoundEntryPool::kAlign - 1)
                             & ~(FoundEntryPool::kAlign - 1);
        if (size_t(m_end - m_free) < bytes) {
            char *chunk = m_supply->Take();
            if (!chunk)
                return nullptr;
            try {
                m_chunks.push_back(chunk);
            } catch (const std::bad_alloc &) {
                FoundEntryPool::UnmapChunk(chunk);
                return nullptr;
            }
            try {
                block.newChunks.push_back(chunk);
            } catch (const std::bad_alloc &) {
                // Kept (and unmapped at the end), never lent: no piece here.
                m_free = m_end = nullptr;
                return nullptr;
            }
            m_free = chunk;
            m_end = chunk + FoundEntryPool::kChunkBytes;
        }
        // Only the name pointer here: Fill() writes the fields.
        auto *piece = new (m_free) FoundEntry;
        piece->name = reinterpret_cast<char16_t *>(m_free + sizeof(FoundEntry));
        m_free += bytes;
        return piece;
    }

    // The record of the view into `to`: its name into a piece when the
    // model shows it as it stands (1 to 255 units, none of them zero),
    // otherwise (or when memory runs out) into the spare name.
    void Fill(FoundEntryRecordView &v, LoadRecord &to, Block &block)
    {
        to.forks = std::move(v.forks);
        to.extent = std::move(v.extent);
        to.nameUnits = v.nameUnits;
        to.piece = nullptr;
        to.extensionNumber = 0;
        bool whole = v.nameUnits > 0 && v.nameUnits <= size_t(kMaxEntryNameUnits);
        for (size_t i = 0; whole && i < v.nameUnits; ++i)
            whole = ReadLittleEndian16(v.nameBytes + 2 * i) != 0;
        if (whole)
            to.piece = NewPiece(v.nameUnits, block);
        if (to.piece) {
            char16_t *units = to.piece->name;
            *to.piece = v.entry;
            to.piece->name = units;
            CopyRecordName(v.nameBytes, v.nameUnits, units);
            units[v.nameUnits] = 0;
            if (!(v.entry.attributes & kAttrFolder))
                to.extensionNumber = NumberOf(WrittenExtensionOfName(std::u16string_view(units, v.nameUnits)));
        } else {
            to.entry = v.entry;
            to.spare.resize(v.nameUnits);
            CopyRecordName(v.nameBytes, v.nameUnits, to.spare.data());
        }
    }

    // The number of a written extension, given in order of first meeting;
    // 0 once NumberedExtensions::kMost - 1 are given or memory runs out.
    quint16 NumberOf(std::u16string_view written)
    {
        if (m_lastNumber != 0 && written == m_lastWritten)
            return m_lastNumber;
        quint16 number = 0;
        const auto it = m_numbers.find(written);
        if (it != m_numbers.end()) {
            number = it->second;
        } else if (m_numbered.size() + 1 < NumberedExtensions::kMost) {
            try {
                m_numbered.emplace_back(written);
                number = quint16(m_numbered.size());
                m_numbers.emplace(std::u16string_view(m_numbered.back()), number);
            } catch (const std::bad_alloc &) {
                return 0;
            }
        } else {
            return 0;
        }
        m_lastWritten = std::u16string_view(m_numbered[size_t(number - 1)]);
        m_lastNumber = number;
        return number;
    }

    void Produce()
    {
        // On this thread's own stack: a view written for every record must
        // not share a cache line with what the loading thread writes.
        FoundEntryRecordView view;
        for (bool last = false; !last;) {
            Block *block = nullptr;
            {
                QMutexLocker lock(&m_mutex);
                if (m_filled - m_taken == kBlocks)
                    while (!m_quit && m_filled - m_taken > kBlocks - kRefill)
                        m_changed.wait(&m_mutex);
                if (m_quit)
                    return;
                block = &m_blocks[m_filled % kBlocks];
            }
            block->newChunks.clear();
            int n = 0;
            while (n < kBlockRecords && m_image.NextEntryView(view))
                Fill(view, block->records[size_t(n++)], *block);
            last = n < kBlockRecords;
            block->count = n;
            block->last = last;
            {
                QMutexLocker lock(&m_mutex);
                ++m_filled;
                if (m_quit)
                    return;
            }
            m_changed.wakeAll();
        }
    }

    ScanInfoImage &m_image;
    FoundEntryRecordView m_view; // the loading thread's, without a reading thread
    std::unique_ptr<ChunkSupply> m_supply;
    std::unique_ptr<QThread> m_thread;
    QMutex m_mutex;
    QWaitCondition m_changed;
    std::array<Block, kBlocks> m_blocks;
    quint64 m_filled = 0; // blocks filled by the reading thread
    quint64 m_taken = 0;  // blocks the loader is done with
    bool m_quit = false;
    // The loading thread's place, read for every record: on a cache line
    // of its own, apart from what the reading thread writes as often.
    alignas(64) Block *m_current = nullptr;
    int m_at = 0;
    bool m_ended = false;
    // The reading thread's chunks, and the free rest of the newest.
    alignas(64) std::vector<char *> m_chunks;
    char *m_free = nullptr;
    char *m_end = nullptr;
    // The reading thread's numbers of written extensions (keys are views of
    // `m_numbered`, whose texts never move).
    std::deque<std::u16string> m_numbered;
    std::unordered_map<std::u16string_view, quint16> m_numbers;
    std::u16string_view m_lastWritten;
    quint16 m_lastNumber = 0;
};

} // namespace

bool ThreadForSavingScanInfo::ReadEntriesAhead = true;

// A saved scan of a virtual-machine image opens the image again on its own
// reader object, in the page's order.
std::function<bool(quint8, const QString &)> ThreadForSavingScanInfo::VmImageReopener =
    [](quint8 kind, const QString &path) {
        VirtualMachineZozozudi reader;
        return OpenVmImageFile(reader, kind, path);
    };
// A saved scan of a BitLocker volume unlocks it again with the credential
// the resume page was given, through the volume's image file or its drive.
std::function<bool(Drive &, ThreadForSavingScanInfo::CredentialKind, const QString &)>
    ThreadForSavingScanInfo::BitLockerReopener = [](Drive &drive, CredentialKind kind, const QString &credential) {
        const VolumeRecord *volume = drive.Volume();
        if (!volume)
            return false;
        const QString image = drive.GetImagePath();
        const platform::RawDevice device =
            image.isEmpty() ? OpenDrive(volume->DriveNumber) : platform::RawDevice::Open(image);
        const BitLockerSecret secret = kind == CredentialKind::KeyFile            ? BitLockerSecret::StartupKeyFile
                                       : kind == CredentialKind::RecoveryPassword ? BitLockerSecret::RecoveryPassword
                                                                                  : BitLockerSecret::Password;
        return device.IsOpen() && UnlockBitLockerVolume(drive, device, secret, credential);
    };

void ThreadForSavingScanInfo::SetLoadParams(const char16_t *path, quint8 mode, const QString &credential,
                                            quint8 keyFileFlag, quint32 requestId)
{
    {
        QMutexLocker lock(&m_mutex);
        m_mode = mode;
        m_requestId = requestId;
        m_credential = credential;
        m_keyFileFlag = keyFileFlag;
        std::memset(m_path, 0, sizeof m_path);
        for (int i = 0; path && i < 255 && path[i]; ++i)
            m_path[i] = path[i];
        if (m_sectorUnits == 0)
            m_sectorUnits = 1;
    }
    StartOrStop();
}

void ThreadForSavingScanInfo::SetTreeFeed(FoundTreeFeed *feed)
{
    m_feed = feed ? feed : m_ownFeed;
}

bool ThreadForSavingScanInfo::CheckProductOf(const QString &path)
{
    return ::CheckScanInfoProduct(path, gApp.Product);
}

bool ThreadForSavingScanInfo::CheckVersionOf(const QString &path)
{
    return ::CheckScanInfoVersion(path, gApp.Product);
}

ThreadForSavingScanInfo::CredentialKind ThreadForSavingScanInfo::ClassifyCredential(const QString &credential,
                                                                                     bool keyFile)
{
    if (keyFile)
        return CredentialKind::KeyFile;
    if (credential.contains(QLatin1Char('-'))) {
        const QStringList groups = credential.split(QLatin1Char('-'), Qt::SkipEmptyParts);
        if (groups.size() == 8
            && std::all_of(groups.begin(), groups.end(), [](const QString &g) { return g.size() == 6; }))
            return CredentialKind::RecoveryPassword;
    }
    return CredentialKind::UserPassword;
}

bool ThreadForSavingScanInfo::RestoreSourceFromHeader(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray header = file.read(kScanInfoHeaderBytes);
    QByteArray source = file.read(kScanInfoSourceBlockBytes);
    header.append(QByteArray(kScanInfoHeaderBytes - header.size(), '\0'));
    source.append(QByteArray(kScanInfoSourceBlockBytes - source.size(), '\0'));
    const quint8 kind = quint8(header.at(0));
    const quint8 vm = quint8(header.at(ScanInfoSourceOffset::VmImageType));
    if (IsVmImageKind(vm))
        gApp.VmImagePath = SourceTextOf(source);
    // A header of these readers that does not parse gives its sentence here;
    // the reader tells the resume page too.
    const char *h = header.constData();
    const auto damaged = [this]() { m_lastError = tr("The scan information file is damaged."); };
    switch (kind) {
    case FileSysExt: {
        ExtScanInfoHeader parsed;
        if (!ParseExtScanInfoHeader(h, header.size(), parsed))
            damaged();
        return EnsureReader(gApp.ExtReader)->RestoreFromScanInfo(h, header.size());
    }
    case FileSysHfsPlus: {
        HfsScanInfoHeader parsed;
        if (!ParseHfsScanInfoHeader(h, header.size(), parsed))
            damaged();
        return EnsureHfsReader()->RestoreFromScanInfo(h, header.size());
    }
    case FileSysApfs: {
        ApfsScanInfoHeader parsed;
        if (!ParseApfsScanInfoHeader(h, header.size(), parsed))
            damaged();
        return EnsureApfsReader()->RestoreFromScanInfo(h, header.size());
    }
    case FileSysBtrfs: {
        BtrfsScanInfoHeader parsed;
        if (!ParseBtrfsScanInfoHeader(h, header.size(), parsed))
            damaged();
        return EnsureBtrfsReader()->RestoreFromScanInfo(h, header.size());
    }
    case FileSysFat:
        return EnsureFatReader()->RestoreFromScanInfo(header.data(), header.size());
    case FileSysExFat:
        return EnsureExFatReader()->RestoreFromScanInfo(header.constData(), header.size());
    case FileSysNtfs:
        if (!NtfsHeaderUsed(header.constData()))
            return true;
        return EnsureNtfsReader()->RestoreFromScanInfo(header.constData(), header.size());
    case FileSysLogicalImage:
        return EnsureCloudReader()->BeginScan(h, header.size());
    default:
        m_lastError = tr("This program cannot load the scan information of this file system.");
        return false;
    }
}

void ThreadForSavingScanInfo::LendReadersTheFeed(bool lend)
{
    FoundTreeFeed *feed = m_feed;
    ForEachProgramReader([feed, lend](auto &reader) {
        if (lend)
            reader.SetTreeFeed(feed);
        else if (&reader.TreeFeed() == feed)
            reader.SetTreeFeed(nullptr);
    });
}

void ThreadForSavingScanInfo::ResetBeforeLoad()
{
    gApp.SelectedDrive = nullptr;
    {
        QMutexLocker lock(&gApp.FoundModelMutex);
        gApp.FoundTotalBytes = 0;
        gApp.FoundFileCount = 0;
        gApp.FoundEntryCount = 0;
        gApp.FoundFolderCount = 0;
    }
    DeleteFatReader();
    DeleteNtfsReader();
    DeleteExFatReader();
    DeleteReader(gApp.ExtReader);
    DeleteApfsReader();
    DeleteBtrfsReader();
    DeleteCloudReader();
    gApp.FreeReadBuffer();
    FreeVideoLists();
    FreeGlobalDriveList();
    if (m_loadedSelected) {
        FreeDrive(m_loadedSelected);
        m_loadedSelected = nullptr;
    }
    ExFatClusterMap.clear();
}

void ThreadForSavingScanInfo::RunLoad()
{
    const QString path = FilePath();
    m_lastError.clear();
    // Product, version and source must all hold.
    if (!CheckProductOf(path) || !CheckVersionOf(path) || !RestoreSourceFromHeader(path)) {
        HandReadersTo(thread());
        if (!m_lastError.isEmpty())
            emit ScanFileStatus(m_lastError);
        m_credential.fill(QLatin1Char('\0'));
        m_credential.clear();
        return;
    }
    ScanInfoImage image;
    QString error;
    const bool read = ReadScanInfoFile(path, image, &error);
    if (!read || !image.selected) {
        // A file that cannot be read, or ends before its entries: nothing
        // of it is taken.
        m_lastError = tr("Error in Scan File");
        emit ScanFileStatus(m_lastError);
    } else {
        ResetBeforeLoad();
        gApp.ScanInfoStored = 1;
        gApp.ScanInfoLoadActive = 1;
        const bool loaded = LoadScanInfo(image);
        gApp.ScanInfoLoadActive = 0;
        // A reader made by the load starts with the flag cleared.
        gApp.ScanInfoStored = 1;
        if (loaded && image.entriesCut) {
            m_lastError = tr("The scan information file is incomplete: the entries before its end were loaded.");
            emit ScanFileStatus(m_lastError);
        } else if (!loaded && !m_lastError.isEmpty()) {
            emit ScanFileStatus(m_lastError);
        }
    }
    HandReadersTo(thread());
    m_credential.fill(QLatin1Char('\0'));
    m_credential.clear();
    emit HideMacFileSysWidget(
        GlobalApp::FormatTotalFoundText(gApp.FoundTotalBytes, gApp.FoundFileCount, gApp.FoundFolderCount));
    emit SetExpandedTree();
    emit ShowRootChildItems(!gApp.ScanStopRequested);
}

bool ThreadForSavingScanInfo::ReopenVmImage(const QByteArray &header, const QByteArray &sourceBlock)
{
    gScanInfo.VmImageType = quint8(header.at(ScanInfoSourceOffset::VmImageType));
    if (!IsVmImageKind(gScanInfo.VmImageType))
        return true;
    if (gApp.FatReader)
        gApp.FatReader->AlternateRead = 0;
    gApp.VmImageMode = 1;
    gApp.VmImagePath = SourceTextOf(sourceBlock);
    if (VmImageReopener && VmImageReopener(gScanInfo.VmImageType, gApp.VmImagePath))
        return true;
    gApp.VmImageMode = 0;
    m_lastError = tr("The virtual-machine image cannot be opened.");
    return false;
}

bool ThreadForSavingScanInfo::LoadScanInfo(ScanInfoImage &image)
{
    gScanInfo.ProgressCounter = 0;
    QByteArray &h = image.header;
    m_sectorUnits = qMax<quint32>(1, ReadLittleEndian32(h.constData() + ScanInfoSourceOffset::SectorUnits));
    NTFileSys *ntfs = EnsureNtfsReader();
    CDosPartition *fat = EnsureFatReader();
    CexFAT *exfat = EnsureExFatReader();
    const quint8 kind = image.FileSysKind();
    using K = ScanInfoBlockKind;

    // Remnant records (FAT, exFAT) and movie records, by their keys.
    auto takeRemnants = [&]() { TakeRemnantRecords(image); };
    auto takeVideos = [&]() {
        if (const ScanInfoBlock *b = image.Block(K::VideoRecords))
            for (quint32 i = 0; i < b->count; ++i) {
                FoundVideoRecord *record = AppendFoundVideoRecord(0, 0);
                if (!record)
                    return false;
                LoadFoundVideoRecord(reinterpret_cast<const quint8 *>(b->bytes.constData()) + i * kFoundVideoRecordBytes,
                                     record);
                RegisterFoundVideoRecord(record);
            }
        return true;
    };

    switch (kind) {
    case FileSysFat: {
        if (!fat->RestoreFromScanInfo(h.data(), h.size()) || !ReopenVmImage(h, image.sourceBlock))
            return false;
        if (const ScanInfoBlock *b = image.Block(K::FatCopy)) {
            if (quint64(b->bytes.size()) != fat->FatBytes()) {
                m_lastError = tr("Error in Scan File");
                return false;
            }
            delete[] fat->FatImage;
            fat->FatImage = new quint8[size_t(b->bytes.size())];
            std::memcpy(fat->FatImage, b->bytes.constData(), size_t(b->bytes.size()));
        }
        if (const ScanInfoBlock *b = image.Block(K::ClusterTable)) {
            delete[] fat->UsedClusterMap;
            fat->UsedClusterMap = new quint8[size_t(b->bytes.size())];
            std::memcpy(fat->UsedClusterMap, b->bytes.constData(), size_t(b->bytes.size()));
            fat->UsedClusterMapBytes = quint32(b->bytes.size());
        }
        takeRemnants();
        if (!takeVideos())
            return false;
        break;
    }
    case FileSysExFat: {
        if (!exfat->RestoreFromScanInfo(h.constData(), h.size()) || !ReopenVmImage(h, image.sourceBlock))
            return false;
        if (const ScanInfoBlock *b = image.Block(K::FatCopy); b && !exfat->AdoptFatCopy(b->bytes)) {
            m_lastError = tr("The FAT copy of the scan cannot be kept for reading.");
            return false;
        }
        if (const ScanInfoBlock *b = image.Block(K::ClusterMap))
            ExFatClusterMap = b->bytes.left(int(ReadLittleEndian32(h.constData() + 12)));
        takeRemnants();
        if (!takeVideos())
            return false;
        break;
    }
    case FileSysNtfs: {
        if (NtfsHeaderUsed(h.constData())) {
            if (!ntfs->RestoreFromScanInfo(h.constData(), h.size()) || !ReopenVmImage(h, image.sourceBlock))
                return false;
        }
        if (const ScanInfoBlock *b = image.Block(K::MftRunList)) {
            ntfs->MftRunList = b->bytes;
            ntfs->MftRunCount = b->count;
            ntfs->MftRunListLength = quint32(b->bytes.size());
        }
        if (const ScanInfoBlock *b = image.Block(K::RemnantRecords))
            for (quint32 i = 0; i < b->count; ++i) {
                auto *r = new NtfsRecordLocation(
                    LoadNtfsRemnantRecord(b->bytes.constData() + i * kNtfsRemnantRecordBytes));
                ntfs->LocationById.insert(quint32(r->id), r);
                ntfs->LocationByRecord.insert(quint32(r->recordNumber), r);
            }
        if (!takeVideos())
            return false;
        for (const ScanInfoBlock &b : image.state) {
            if (b.kind != K::NtfsChainNode)
                continue;
            auto *node = new NtfsEmptyDeletedFile;
            LoadNtfsChainNode(b.bytes.constData(), *node);
            const int data = b.bytes.size() - kNtfsChainNodeBytes;
            node->runRecordBlockSize = quint32(data);
            if (data > 0) {
                node->runRecords = new quint8[size_t(data)];
                std::memcpy(node->runRecords, b.bytes.constData() + kNtfsChainNodeBytes, size_t(data));
            }
            if (ntfs->EmptyDeletedCursor)
                ntfs->EmptyDeletedCursor->next = node;
            else
                ntfs->EmptyDeletedHead = node;
            ntfs->EmptyDeletedCursor = node;
        }
        break;
    }
    case FileSysExt:
        if (!LoadExtState(image))
            return false;
        break;
    case FileSysHfsPlus:
        if (!LoadHfsState(image))
            return false;
        break;
    case FileSysApfs:
        if (!LoadApfsState(image))
            return false;
        break;
    case FileSysBtrfs:
        if (!LoadBtrfsState(image))
            return false;
        break;
    case FileSysLogicalImage:
        if (!LoadCloudState(image))
            return false;
        break;
    default:
        m_lastError = tr("This program cannot load the scan information of this file system.");
        return false;
    }

    if (!image.selected) {
        m_lastError = tr("Error in Scan File");
        return false;
    }
    TakeDriveList(image);
    FileSystemReader *restored = nullptr;
    switch (kind) {
    case FileSysFat: restored = fat; break;
    case FileSysExFat: restored = exfat; break;
    case FileSysNtfs: restored = NtfsHeaderUsed(h.constData()) ? ntfs : nullptr; break;
    case FileSysExt: restored = gApp.ExtReader; break;
    case FileSysHfsPlus: restored = gApp.HfsReader; break;
    case FileSysApfs: restored = gApp.ApfsReader; break;
    case FileSysBtrfs: restored = gApp.BtrfsReader; break;
    default: break;
    }
    BindLoadedSource(gApp.SelectedDrive, restored);
    if (kind == FileSysApfs) {
        // The container is read through the image path of the scanned drive.
        TakeImageSource(gApp.SelectedDrive);
        gApp.ApfsReader->RestoreContainerSize();
        const VolumeRecord *v = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
        if (v && v->EncryptedApfs)
            ReopenEncryptedApfsVolume();
    }
    if (const VolumeRecord *v = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr; v && v->BitLocker == 1)
        ReopenBitLockerVolume();
    if (gApp.ScanStopRequested)
        return true;
    return LoadEntries(image, RootKindOf(kind));
}

void ThreadForSavingScanInfo::TakeDriveList(ScanInfoImage &image)
{
    for (ScanInfoDrivePtr &stored : image.drives) {
        Drive *d = stored.release();
        // Only the id, the kind, an image's path and the records come back;
        // names and texts are the drive list's business.
        const QString imagePath =
            d->Kind >= DriveKindDiskImage && d->Kind <= DriveKindRemovableDiskImage ? d->GetImagePath() : QString();
        void *record = d->Record;
        const quint16 id = d->Id;
        const quint8 kind = d->Kind;
        std::memset(static_cast<void *>(d), 0, sizeof(Drive));
        d->Id = id;
        d->Kind = kind;
        d->Record = record;
        if (!imagePath.isEmpty())
            d->SetImagePath(imagePath);
        (gApp.DriveListTail ? gApp.DriveListTail->Next : gApp.DriveList) = d;
        gApp.DriveListTail = d;
    }
    m_loadedSelected = image.selected.release();
    m_loadedSelected->Next = nullptr;
    gApp.SelectedDrive = m_loadedSelected;
    ForgetScannedSourceLeft();
}

void ThreadForSavingScanInfo::BindLoadedSource(Drive *selected, const FileSystemReader *reader)
{
    // The file keeps the disk numbers of the machine as it was when the
    // scan was kept; disks that came or went since number the disks anew.
    // The restore found the scanned disk again by what it carries, under
    // the number it has now: the drive takes that number, and the device
    // behind it, so that the save's checks and reads go to that disk, and
    // a later rebuild of the list finds it again by the device.
    if (!selected || !reader || IsImageKind(selected->Kind) || gApp.VmImageMode || gApp.ImageFileMode
        || reader->SourceImageRead || reader->DriveNumber < 0x80)
        return;
    quint8 *number = nullptr;
    if (DiskRecord *disk = selected->Disk())
        number = &disk->DriveNumber;
    else if (VolumeRecord *v = selected->Volume())
        number = &v->DriveNumber;
    // A volume numbered by its letter (one spanning disks) is left as kept.
    if (!number || *number < 0x80 || *number == 255)
        return;
    *number = reader->DriveNumber;
    SetDeviceOfDrive(selected, platform::IdentityOfDeviceNode(DriveNodePath(reader->DriveNumber)));
}

void ThreadForSavingScanInfo::ReopenBitLockerVolume()
{
    Drive *drive = gApp.SelectedDrive;
    VolumeRecord *v = drive ? drive->Volume() : nullptr;
    if (!v)
        return;
    gApp.BitLockerMode = 1;
    std::memset(v->BitLockerContext, 0, sizeof v->BitLockerContext);
    const CredentialKind kind = ClassifyCredential(m_credential, m_keyFileFlag != 0);
    if (BitLockerReopener && BitLockerReopener(*drive, kind, m_credential))
        return;
    m_lastError = tr("The BitLocker volume stays locked: its files can be listed but not read.");
    emit ScanFileStatus(m_lastError);
}

bool ThreadForSavingScanInfo::LoadEntries(ScanInfoImage &image, quint8 rootKind)
{
    FoundTreeFeed &feed = *m_feed;
    // The readers the load made anew file into the File Type view through it.
    LendReadersTheFeed(true);
    const QString suffix = QLatin1Char(' ') + tr("Entries Found");
    const quint32 maximum = ReadLittleEndian32(image.header.constData() + O::EntryCount);
    const bool countFiles = image.FileSysKind() == FileSysFat && CountsFoundFiles(gApp.SelectedDrive);
    bool rootMade = false;
    // The root's items in the folder tree and the File Type view, once.
    auto makeRootItems = [&]() {
        if (!gApp.RootFolderItemCreated) {
            ++gApp.FoundFolderCount;
            gApp.RootFolderItemCreated = 1;
            CreateRootFolderTreeItem(feed);
            emit SetStatusMsg(false);
        }
        if (!gApp.TypeTreeRootCreated) {
            gApp.TypeTreeRootCreated = 1;
            CreateFileTypeTreeRoot(feed);
        }
    };
    {
        // The indexes get room for the file's entries at once rather than
        // growing and rehashing step by step: the header's count, at most
        // what the rest of the file can hold.
        const quint64 room = std::min<quint64>(std::min<quint64>(maximum, image.EntryRecordsAtMost()),
                                               quint64(std::numeric_limits<int>::max() / 2));
        QMutexLocker lock(&gApp.FoundModelMutex);
        const auto grow = [](auto &index, quint64 more) {
            index.reserve(int(std::min<quint64>(quint64(index.size()) + more, quint64(std::numeric_limits<int>::max()))));
        };
        grow(gApp.FoundIdIndex, room);
        grow(gApp.FoundChildrenIndex, room);
        // Where the File Type view files the loaded files, its lists too.
        if (rootKind < gApp.LoadFileTypeFilers.size() && gApp.LoadFileTypeFilers[rootKind])
            gApp.TypeFiledFiles.reserve(room);
        // The parents of the loaded entries are kept beside their id nodes.
        gApp.FoundParentIndex.reserveForNodes(size_t(gApp.FoundIdIndex.storedEnd()) + room);
    }
    // A few records at a time: the file's entries are never all held beside
    // the model. Two batches take turns: while one is inserted, the buckets
    // of the indexes for the next one are on their way from memory, and the
    // heads of its chains are asked for before the finished batch is read
    // again, so that the fetches overlap the work instead of each insert
    // waiting for its own, one after the other.
    constexpr int kBatch = 16;
    std::array<std::array<LoadRecord, kBatch>, 2> batches;
    EntryReadAhead source(image);
    // The model mutex is held over the inserts of a batch rather than taken
    // for each record (every taking is a full barrier that waits for the
    // stores before it, the index writes of the records before): let go
    // before anything that takes it itself, emits, or waits for the reading
    // thread.
    QMutexLocker model(&gApp.FoundModelMutex);
    bool held = true;
    const auto hold = [&]() {
        if (!held)
            model.relock();
        held = true;
    };
    const auto release = [&]() {
        if (held)
            model.unlock();
        held = false;
    };
    release();
    std::array<int, 2> sizes{0, 0};
    int current = 1; // the batch being inserted
    int batchNext = 0;
    bool started = false;
    // The File Type filing of the files a batch inserted, done once the
    // batch is in, under the one hold of the mutex for all of them rather
    // than a taking for each.
    std::array<FoundEntry *, kBatch> filed{};
    std::array<quint16, kBatch> filedNumbers{};
    NumberedExtensions numbered;
    int filedCount = 0;
    const std::function<void(FoundEntry *)> *filedBy = nullptr;
    // Lets the mutex go.
    const auto fileInserted = [&]() {
        if (filedCount > 0) {
            hold();
            const FilingWithModelHeld held;
            for (int i = 0; i < filedCount; ++i) {
                FoundEntry *entry = filed[size_t(i)];
                const quint16 number = filedNumbers[size_t(i)];
                if (FileByNumberLocked(numbered, number, entry, filedBy))
                    continue;
                const FilingByNumber byNumber(numbered, entry, number, filedBy);
                (*filedBy)(entry);
            }
            filedCount = 0;
        }
        release();
    };
    const auto readBatch = [&](int which) {
        fileInserted();
        int n = 0;
        while (n < kBatch && source.Next(batches[size_t(which)][size_t(n)]))
            ++n;
        sizes[size_t(which)] = n;
        hold();
        for (int i = 0; i < n; ++i) {
            const FoundEntry &r = batches[size_t(which)][size_t(i)].entry;
            gApp.FoundIdIndex.prefetchBucket(r.id);
            gApp.FoundChildrenIndex.prefetchBucket(r.parentId);
            if (r.attributes & kAttrFolder)
                gApp.FoundChildrenIndex.prefetchBucket(r.id);
        }
    };
    const auto nextBatch = [&]() {
        if (!started) {
            started = true;
            readBatch(0);
        }
        const int next = current ^ 1;
        if (sizes[size_t(next)] == 0)
            return false;
        hold();
        for (int i = 0; i < sizes[size_t(next)]; ++i) {
            const FoundEntry &r = batches[size_t(next)][size_t(i)].entry;
            gApp.FoundIdIndex.prefetchChain(r.id);
            gApp.FoundChildrenIndex.prefetchChain(r.parentId);
        }
        readBatch(current);
        current = next;
        batchNext = 0;
        return true;
    };
    const std::function<void(FoundEntry *)> *filer = nullptr;
    constexpr qint64 kShownEveryMs = 40;
    QElapsedTimer shown;
    shown.start();
    while (!gApp.ScanStopRequested && (batchNext < sizes[size_t(current)] || nextBatch())) {
        LoadRecord &loaded = batches[size_t(current)][size_t(batchNext++)];
        FoundEntry *piece = loaded.piece;
        FoundEntry record = loaded.entry;
        record.forks = loaded.forks.release();
        record.extent = loaded.extent.release();
        const std::u16string_view name = loaded.Name();
        const bool folder = record.attributes & kAttrFolder;
        FoundEntry *inserted = nullptr;
        if (folder && !rootMade) {
            // The stored root: the root comes from the scanned drive.
            release();
            emit SetMaxProgressValue(maximum);
            gScanInfo.ProgressCounter = 1;
            emit SetProgressValue(1);
            rootMade = CreateRootEntry(rootKind) != nullptr;
        } else if (folder) {
            if (!gApp.RootFolderItemCreated || !gApp.TypeTreeRootCreated) {
                release();
                makeRootItems();
            }
            hold();
            // Guards against the file: a folder that is its own parent, a
            // folder id met before, or a parent chain leading back to it.
            bool refused = record.id == record.parentId;
            for (auto it = gApp.FoundIdIndex.constFind(record.id);
                 !refused && it != gApp.FoundIdIndex.cend() && it.key() == record.id; ++it)
                refused = IsFolderEntry(**it) && (*it)->fsKind == record.fsKind;
            // A parent chain can lead back to this folder only through an
            // entry that names it as its parent: where none does yet (a
            // folder met before its contents, as a scan stores them), the
            // walk up its parents is not needed.
            quint32 up = refused || !gApp.FoundChildrenIndex.contains(record.id) ? 0 : record.parentId;
            for (int guard = 0; !refused && up > 1 && guard < 4096; ++guard) {
                refused = up == record.id;
                up = gApp.FoundParentIndex.value(up, 0);
            }
            if (!refused) {
                ++gApp.FoundFolderCount;
                ++gApp.FoundEntryCount;
                inserted = InsertFoundEntryLocked(feed, record, name, rootKind, piece, filer);
            }
        } else if (record.attributes != 0 && gApp.FoundListTail) {
            hold();
            gApp.FoundTotalBytes += record.size;
            ++gApp.FoundFileCount;
            ++gApp.FoundEntryCount;
            inserted = InsertFoundEntryLocked(feed, record, name, rootKind, piece, filer);
        }
        if (filer) {
            if (filedCount == kBatch || (filedCount > 0 && filer != filedBy))
                fileInserted();
            filedBy = filer;
            // The number holds for the piece's own name alone.
            filedNumbers[size_t(filedCount)] = inserted && inserted == piece ? loaded.extensionNumber : 0;
            filed[size_t(filedCount++)] = inserted;
            filer = nullptr;
        }
        // What the model did not take is freed here.
        delete record.forks;
        delete record.extent;

        // The count every 100 entries; past the first 10,000 no more often
        // than the eye can follow (each emit makes a text and wakes the
        // window's thread).
        if (gApp.FoundEntryCount != 0 && gApp.FoundEntryCount % 100 == 0
            && (gApp.FoundEntryCount <= 10000 || shown.hasExpired(kShownEveryMs))) {
            shown.restart();
            release();
            emit ProcessInfo(QString::number(gApp.FoundEntryCount) + suffix);
            emit SetProgressValue(gScanInfo.ProgressCounter);
            emit SetStatusMsg(false);
        }
        ++gScanInfo.ProgressCounter;
        if (countFiles) {
            if (gApp.FoundFileNotifyCount <= 100 || gApp.FoundFileNotifyCount % 2048 == 0) {
                release();
                emit FileFoundForPID();
            }
            ++gApp.FoundFileNotifyCount;
        }
    }
    fileInserted();
    source.Finish();
    if (gApp.FoundEntryCount > 0)
        makeRootItems();
    if (countFiles)
        emit FileFoundForPID();
    emit ProcessInfo(QString());
    return true;
}
