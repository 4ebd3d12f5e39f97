#include "core/FileHashing.h"

#include "core/FileHashTable.h"

#include <QDebug>
#include <QLoggingCategory>

#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <crypto++/keccak.h>
#include <crypto++/md4.h>
#include <crypto++/md5.h>
#include <crypto++/sha.h>
#include <crypto++/sha3.h>

#include <openssl/evp.h>

#include <dlfcn.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>

Q_LOGGING_CATEGORY(lcFileHash, "salvorix.hash", QtInfoMsg)

namespace {

const char *const kNames[] = {"",         "MD4",      "MD5",        "SHA-1",      "SHA-224",    "SHA-256",
                              "SHA-384",  "SHA-512",  "SHA3-224",   "SHA3-384",   "SHA3-256",   "SHA3-512",
                              "KECCAK-224", "KECCAK-256", "KECCAK-384", "KECCAK-512"};

// OpenSSL's names of the algorithms its default provider computes faster
// than Crypto++ or as fast (bench/README.md, hash_throughput): MD5, SHA-1,
// SHA-2 and SHA-3. MD4 (in OpenSSL's legacy provider only) and Keccak with
// its old padding stay with Crypto++.
const char *OpenSslName(quint8 code)
{
    switch (code) {
    case HashMd5: return "MD5";
    case HashSha1: return "SHA1";
    case HashSha224: return "SHA224";
    case HashSha256: return "SHA256";
    case HashSha384: return "SHA384";
    case HashSha512: return "SHA512";
    case HashSha3_224: return "SHA3-224";
    case HashSha3_256: return "SHA3-256";
    case HashSha3_384: return "SHA3-384";
    case HashSha3_512: return "SHA3-512";
    default: return nullptr;
    }
}

// OpenSSL's libcrypto, opened at the first digest a process asks for
// rather than linked: its loading costs about a millisecond at every
// start (bound at once, about 4,000 symbols), which a program that never
// hashes would pay for nothing (bench/README.md, startup). The functions
// have the types of OpenSSL's own headers. Each algorithm is fetched once
// for the whole process (fetching it at every file's start would look it
// up in the provider's tables each time). Without the library, or where it
// does not offer an algorithm here (a FIPS-only configuration has no MD5),
// Crypto++ computes it instead.
struct OpenSsl
{
    decltype(&EVP_MD_fetch) fetch = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    EVP_MD *md[kLastHashCode + 1] = {};

    OpenSsl()
    {
        void *library = dlopen(SX_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        auto take = [library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
            return function != nullptr;
        };
        if (!(take(fetch, "EVP_MD_fetch") && take(newContext, "EVP_MD_CTX_new") && take(freeContext, "EVP_MD_CTX_free")
              && take(init, "EVP_DigestInit_ex") && take(update, "EVP_DigestUpdate")
              && take(final, "EVP_DigestFinal_ex"))) {
            fetch = nullptr;
            return;
        }
        for (quint8 c = kFirstHashCode; c <= kLastHashCode; ++c)
            if (const char *name = OpenSslName(c))
                md[c] = fetch(nullptr, name, nullptr);
    }
};

const OpenSsl &Ssl()
{
    static const OpenSsl ssl;
    return ssl;
}

std::unique_ptr<CryptoPP::HashTransformation> NewCryptoPpHash(quint8 code)
{
    using namespace CryptoPP;
    switch (code) {
    case HashMd4: return std::make_unique<Weak::MD4>();
    case HashMd5: return std::make_unique<Weak::MD5>();
    case HashSha1: return std::make_unique<SHA1>();
    case HashSha224: return std::make_unique<SHA224>();
    case HashSha256: return std::make_unique<SHA256>();
    case HashSha384: return std::make_unique<SHA384>();
    case HashSha512: return std::make_unique<SHA512>();
    case HashSha3_224: return std::make_unique<SHA3_224>();
    case HashSha3_384: return std::make_unique<SHA3_384>();
    case HashSha3_256: return std::make_unique<SHA3_256>();
    case HashSha3_512: return std::make_unique<SHA3_512>();
    case HashKeccak224: return std::make_unique<Keccak_224>();
    case HashKeccak256: return std::make_unique<Keccak_256>();
    case HashKeccak384: return std::make_unique<Keccak_384>();
    case HashKeccak512: return std::make_unique<Keccak_512>();
    default: return nullptr;
    }
}

QByteArray UpperHex(const quint8 *digest, unsigned size)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QByteArray hex(int(size) * 2, Qt::Uninitialized);
    for (unsigned i = 0; i < size; ++i) {
        hex[int(2 * i)] = kDigits[digest[i] >> 4];
        hex[int(2 * i + 1)] = kDigits[digest[i] & 15];
    }
    return hex;
}

// A file's first bytes are hashed on the caller's thread; past this many
// the lanes take over (starting threads for a small file would cost more
// than it saves).
constexpr quint64 kLaneStartBytes = 1 << 20;
// What one lane hashes at a time, and how many such pieces may wait.
constexpr size_t kChunkBytes = 1 << 20;
constexpr int kChunks = 4;
// More lanes than this bring nothing on a machine that also reads.
constexpr size_t kMaxLanes = 4;

} // namespace

QString HashAlgorithmName(int code)
{
    return IsHashAlgorithmCode(code) ? QString::fromLatin1(kNames[code]) : QString();
}

quint8 HashAlgorithmCodeOf(const QString &text)
{
    bool number = false;
    const int value = text.trimmed().toInt(&number);
    if (number)
        return IsHashAlgorithmCode(value) ? quint8(value) : 0;
    auto plain = [](QString s) { return s.remove(QLatin1Char('-')).remove(QLatin1Char('_')).toUpper(); };
    const QString wanted = plain(text.trimmed());
    for (int code = kFirstHashCode; code <= kLastHashCode; ++code) {
        if (plain(QString::fromLatin1(kNames[code])) == wanted)
            return quint8(code);
    }
    return 0;
}

// One algorithm's running digest, in OpenSSL or in Crypto++.
struct FileHasher::Part
{
    quint8 code = 0;
    const EVP_MD *md = nullptr;
    EVP_MD_CTX *context = nullptr;
    std::unique_ptr<CryptoPP::HashTransformation> cryptoPp;

    ~Part()
    {
        if (context)
            Ssl().freeContext(context);
    }
    void Update(const void *data, size_t bytes)
    {
        if (context)
            Ssl().update(context, data, bytes);
        else
            cryptoPp->Update(static_cast<const CryptoPP::byte *>(data), bytes);
    }
    QByteArray Final()
    {
        quint8 digest[EVP_MAX_MD_SIZE];
        unsigned size = 0;
        if (context) {
            Ssl().final(context, digest, &size);
            Ssl().init(context, md, nullptr);
        } else {
            size = cryptoPp->DigestSize();
            cryptoPp->Final(digest); // also starts the hash again
        }
        return UpperHex(digest, size);
    }
    void Reset()
    {
        if (context)
            Ssl().init(context, md, nullptr);
        else
            cryptoPp->Restart();
    }
};

// Threads that hash a large file while its reader reads on: the reader's
// bytes are copied into a ring of pieces, and each lane hashes every piece
// with its share of the algorithms, in order. A file then costs the time of
// its slowest lane or of its reading, whichever is longer, not their sum.
struct FileHasher::Lanes
{
    struct Chunk
    {
        std::unique_ptr<quint8[]> bytes{new quint8[kChunkBytes]};
        size_t size = 0;
        size_t pending = 0; // lanes that have not hashed it yet
    };
    std::mutex lock;
    std::condition_variable changed;
    Chunk chunks[kChunks];
    quint64 published = 0;     // pieces handed to the lanes
    std::vector<quint64> done; // per lane: pieces it has hashed
    bool stopping = false;
    std::vector<std::vector<Part *>> work; // per lane
    std::vector<std::thread> threads;
    size_t fill = 0; // bytes in the piece being filled (the caller's side)

    ~Lanes()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        changed.notify_all();
        for (std::thread &t : threads)
            t.join();
    }

    void Run(size_t lane)
    {
        quint64 next = 0;
        for (;;) {
            const Chunk *chunk = nullptr;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stopping || published > next; });
                if (stopping)
                    return;
                chunk = &chunks[next % kChunks];
            }
            for (Part *part : work[lane])
                part->Update(chunk->bytes.get(), chunk->size);
            {
                std::lock_guard<std::mutex> hold(lock);
                --chunks[next % kChunks].pending;
                done[lane] = ++next;
            }
            changed.notify_all();
        }
    }

    void Add(const quint8 *data, size_t bytes)
    {
        while (bytes > 0) {
            Chunk &chunk = chunks[published % kChunks];
            if (fill == 0) {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return chunk.pending == 0; });
            }
            const size_t take = std::min(bytes, kChunkBytes - fill);
            std::memcpy(chunk.bytes.get() + fill, data, take);
            fill += take;
            data += take;
            bytes -= take;
            if (fill == kChunkBytes)
                Publish();
        }
    }

    void Publish()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            Chunk &chunk = chunks[published % kChunks];
            chunk.size = fill;
            chunk.pending = work.size();
            ++published;
        }
        fill = 0;
        changed.notify_all();
    }

    // Every byte added so far hashed (`keep` false: the piece being filled dropped).
    void Drain(bool keep)
    {
        if (fill > 0 && keep)
            Publish();
        fill = 0;
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] {
            for (quint64 d : done)
                if (d != published)
                    return false;
            return true;
        });
    }
};

FileHasher::FileHasher(const QList<quint8> &codes)
{
    for (quint8 code : codes) {
        bool seen = false;
        for (const auto &p : m_parts)
            seen = seen || p->code == code;
        if (seen || !IsHashAlgorithmCode(code))
            continue;
        auto part = std::make_unique<Part>();
        part->code = code;
        const OpenSsl &ssl = Ssl();
        part->md = ssl.fetch ? ssl.md[code] : nullptr;
        if (part->md) {
            part->context = ssl.newContext();
            if (part->context && ssl.init(part->context, part->md, nullptr) != 1) {
                ssl.freeContext(part->context);
                part->context = nullptr;
            }
        }
        if (!part->context)
            part->cryptoPp = NewCryptoPpHash(code);
        if (part->context || part->cryptoPp)
            m_parts.push_back(std::move(part));
    }
}

FileHasher::~FileHasher() = default;

QList<quint8> FileHasher::Codes() const
{
    QList<quint8> codes;
    for (const auto &p : m_parts)
        codes.append(p->code);
    return codes;
}

void FileHasher::StartLanes()
{
    auto lanes = std::make_unique<Lanes>();
    const size_t count = std::min(m_parts.size(), kMaxLanes);
    lanes->work.resize(count);
    lanes->done.assign(count, 0);
    for (size_t i = 0; i < m_parts.size(); ++i)
        lanes->work[i % count].push_back(m_parts[i].get());
    try {
        for (size_t i = 0; i < count; ++i)
            lanes->threads.emplace_back(&Lanes::Run, lanes.get(), i);
    } catch (const std::system_error &) {
        // No thread to be had: the caller's thread hashes on alone.
        m_lanesRefused = true;
        return; // the lanes started so far end with `lanes`
    }
    m_lanes = std::move(lanes);
}

void FileHasher::Add(const void *data, size_t bytes)
{
    if (!data || bytes == 0 || m_parts.empty())
        return;
    const auto *p = static_cast<const quint8 *>(data);
    if (!m_lanesRefused && m_added <= kLaneStartBytes && m_added + bytes > kLaneStartBytes) {
        // The file's first bytes on this thread, the rest through the lanes.
        const size_t head = size_t(kLaneStartBytes - m_added);
        for (const auto &part : m_parts)
            part->Update(p, head);
        m_added += head;
        p += head;
        bytes -= head;
        if (!m_lanes)
            StartLanes();
    }
    m_added += bytes;
    if (m_lanes && m_added > kLaneStartBytes) {
        m_lanes->Add(p, bytes);
        return;
    }
    for (const auto &part : m_parts)
        part->Update(p, bytes);
}

std::vector<FileDigest> FileHasher::Finish()
{
    if (m_lanes)
        m_lanes->Drain(true);
    std::vector<FileDigest> digests;
    digests.reserve(m_parts.size());
    for (const auto &p : m_parts)
        digests.push_back({p->code, p->Final()});
    m_added = 0;
    return digests;
}

void FileHasher::Restart()
{
    if (m_lanes)
        m_lanes->Drain(false);
    for (const auto &p : m_parts)
        p->Reset();
    m_added = 0;
}

QString HashLibraryOf(quint8 code)
{
    if (!IsHashAlgorithmCode(code))
        return {};
    return Ssl().fetch && Ssl().md[code] ? QStringLiteral("OpenSSL") : QStringLiteral("Crypto++");
}

void RecordFileDigests(qint32 id, qint32 parentId, quint8 attributes, quint8 fsKind,
                       const std::vector<FileDigest> &digests)
{
    for (const FileDigest &d : digests) {
        if (d.hex.isEmpty())
            continue;
        qCDebug(lcFileHash).noquote().nospace() << "File Id: " << id << "HASH: " << QString::fromLatin1(d.hex);
        FileHashTable.StoreValue(parentId, id, attributes, fsKind, d.code, d.hex);
    }
}
