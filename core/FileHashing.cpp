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

#include <cstring>

Q_LOGGING_CATEGORY(lcFileHash, "salvorix.hash", QtInfoMsg)

namespace {

const char *const kNames[] = {"",         "MD4",      "MD5",        "SHA-1",      "SHA-224",    "SHA-256",
                              "SHA-384",  "SHA-512",  "SHA3-224",   "SHA3-384",   "SHA3-256",   "SHA3-512",
                              "KECCAK-224", "KECCAK-256", "KECCAK-384", "KECCAK-512"};

std::unique_ptr<CryptoPP::HashTransformation> NewTransformation(quint8 code)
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

struct FileHasher::Part
{
    quint8 code;
    std::unique_ptr<CryptoPP::HashTransformation> hash;
};

FileHasher::FileHasher(const QList<quint8> &codes)
{
    for (quint8 code : codes) {
        bool seen = false;
        for (const auto &p : m_parts)
            seen = seen || p->code == code;
        if (seen)
            continue;
        if (auto hash = NewTransformation(code))
            m_parts.push_back(std::make_unique<Part>(Part{code, std::move(hash)}));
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

void FileHasher::Add(const void *data, size_t bytes)
{
    if (!data || bytes == 0)
        return;
    for (const auto &p : m_parts)
        p->hash->Update(static_cast<const CryptoPP::byte *>(data), bytes);
}

std::vector<FileDigest> FileHasher::Finish()
{
    std::vector<FileDigest> digests;
    digests.reserve(m_parts.size());
    quint8 digest[64];
    for (const auto &p : m_parts) {
        const unsigned size = p->hash->DigestSize();
        p->hash->Final(digest); // also starts the hash again
        digests.push_back({p->code, UpperHex(digest, size)});
    }
    return digests;
}

void FileHasher::Restart()
{
    for (const auto &p : m_parts)
        p->hash->Restart();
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
