// The program's one hashing engine: every hasher (the readers while they
// scan, the saving run, the forensic hash threads) computes file digests
// here: MD5, SHA-1, SHA-2 and SHA-3 through OpenSSL's libcrypto (faster
// than Crypto++ on this hardware, or as fast: bench/README.md,
// hash_throughput; opened at the first digest), MD4 and Keccak through
// Crypto++ (also any algorithm OpenSSL does not offer on a system). One FileHasher takes the chosen
// algorithm codes and is fed a file's bytes once; it gives one upper-case
// hexadecimal digest per code, so a file is read once however many
// algorithms are chosen. Past a file's first MiB the bytes are hashed on
// lanes of their own (at most four threads, the algorithms shared among
// them) while the caller reads on.
#pragma once

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// The debug channel of the hashers (off unless QT_LOGGING_RULES enables
// "salvorix.hash.debug"): one line per stored value, and why a file got none.
Q_DECLARE_LOGGING_CATEGORY(lcFileHash)

// HashAlgorithmCode: the numbering of the forensic settings, the hash
// exports and the stored hash values.
enum HashAlgorithmCode : quint8 {
    HashMd4 = 1,
    HashMd5 = 2,
    HashSha1 = 3,
    HashSha224 = 4,
    HashSha256 = 5,
    HashSha384 = 6,
    HashSha512 = 7,
    HashSha3_224 = 8,
    HashSha3_384 = 9, // 9 is SHA3-384 and 10 SHA3-256, in that order
    HashSha3_256 = 10,
    HashSha3_512 = 11,
    HashKeccak224 = 12, // Keccak with its padding from before the SHA-3 standard
    HashKeccak256 = 13,
    HashKeccak384 = 14,
    HashKeccak512 = 15,
};
constexpr quint8 kFirstHashCode = HashMd4;
constexpr quint8 kLastHashCode = HashKeccak512;

inline bool IsHashAlgorithmCode(int code) { return code >= kFirstHashCode && code <= kLastHashCode; }
// "MD4", "MD5", "SHA-1", "SHA-224" ... "SHA3-224", "SHA3-384", "SHA3-256",
// "SHA3-512", "KECCAK-224" ...; empty for other codes.
QString HashAlgorithmName(int code);
// The code of a name as HashAlgorithmName gives it, case and '-' ignored
// ("sha256", "SHA3-384", "keccak_512"), or of its decimal code; 0 when none.
quint8 HashAlgorithmCodeOf(const QString &text);

// One digest of a file.
struct FileDigest
{
    quint8 code = 0;  // HashAlgorithmCode
    QByteArray hex;   // upper-case hexadecimal
};

class FileHasher
{
public:
    // Codes outside 1 to 15 compute nothing and are left out; a code given
    // twice is computed once. Digests come in the order of the codes.
    explicit FileHasher(const QList<quint8> &codes);
    ~FileHasher();
    FileHasher(const FileHasher &) = delete;
    FileHasher &operator=(const FileHasher &) = delete;

    // At least one algorithm to compute.
    bool HasAlgorithms() const { return !m_parts.empty(); }
    QList<quint8> Codes() const;
    void Add(const void *data, size_t bytes);
    // The digests of what was added since construction or the last Finish;
    // the hasher starts again empty.
    std::vector<FileDigest> Finish();
    // Drops what was added.
    void Restart();

private:
    struct Part;
    struct Lanes;
    void StartLanes();
    std::vector<std::unique_ptr<Part>> m_parts;
    // Started at the first file that passes its first MiB, kept for the
    // next files; ended before the parts they hash into.
    std::unique_ptr<Lanes> m_lanes;
    bool m_lanesRefused = false; // no thread could be started
    quint64 m_added = 0;         // bytes of the current file
};

// The library that computes the algorithm in this process: "OpenSSL" or
// "Crypto++"; empty for other codes.
QString HashLibraryOf(quint8 code);

// Stores one file's digests in FileHashTable by the storing rule (the first
// record under the id with the same parent id, attribute byte and file
// system kind takes the values at the end of its list, else a new record)
// and writes the debug line "File Id: <id>HASH: <text>" for each.
void RecordFileDigests(qint32 id, qint32 parentId, quint8 attributes, quint8 fsKind,
                       const std::vector<FileDigest> &digests);
