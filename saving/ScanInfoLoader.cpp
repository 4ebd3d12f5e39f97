#include "saving/ScanInfoLoader.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "model/FoundTreeFeed.h"
#include "saving/ThreadForSavingScanInfo.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <array>
#include <functional>
#include <limits>
#include <deque>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

namespace O = ScanInfoOffset;

bool IsDiskDriveKind(quint8 kind)
{
    return kind == DriveKindFixedDisk || kind == DriveKindRemovableDisk || kind == DriveKindDiskImage
           || kind == DriveKindRemovableDiskImage;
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

bool ScanInfoLoader::LoadEntries(ScanInfoImage &image, quint8 rootKind)
{
    FoundTreeFeed &feed = m_feed;
    const QString suffix = QLatin1Char(' ') + ThreadForSavingScanInfo::tr("Entries Found");
    const quint32 maximum = ReadLittleEndian32(image.header.constData() + O::EntryCount);
    const bool countFiles = image.FileSysKind() == FileSysFat && CountsFoundFiles(gApp.SelectedDrive);
    bool rootMade = false;
    // The root's items in the folder tree and the File Type view, once.
    auto makeRootItems = [&]() {
        if (!gApp.RootFolderItemCreated) {
            ++gApp.FoundFolderCount;
            gApp.RootFolderItemCreated = 1;
            CreateRootFolderTreeItem(feed);
            emit m_thread.SetStatusMsg(false);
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
            emit m_thread.SetMaxProgressValue(maximum);
            gScanInfo.ProgressCounter = 1;
            emit m_thread.SetProgressValue(1);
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
            emit m_thread.ProcessInfo(QString::number(gApp.FoundEntryCount) + suffix);
            emit m_thread.SetProgressValue(gScanInfo.ProgressCounter);
            emit m_thread.SetStatusMsg(false);
        }
        ++gScanInfo.ProgressCounter;
        if (countFiles) {
            if (gApp.FoundFileNotifyCount <= 100 || gApp.FoundFileNotifyCount % 2048 == 0) {
                release();
                emit m_thread.FileFoundForPID();
            }
            ++gApp.FoundFileNotifyCount;
        }
    }
    fileInserted();
    source.Finish();
    if (gApp.FoundEntryCount > 0)
        makeRootItems();
    if (countFiles)
        emit m_thread.FileFoundForPID();
    emit m_thread.ProcessInfo(QString());
    return true;
}
