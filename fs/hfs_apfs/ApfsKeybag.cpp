#include "fs/hfs_apfs/ApfsKeybag.h"

#include "core/ByteOrder.h"
#include "fs/hfs_apfs/ApfsCrypto.h"

#include <crypto++/misc.h>
#include <crypto++/secblock.h>

#include <QDebug>

#include <cstring>

namespace {

// The six bytes the APFS format puts before a blob's salt to make the key
// of the blob's HMAC.
constexpr quint8 kBlobHmacPrefix[6] = {0x01, 0x16, 0x20, 0x17, 0x15, 0x05};
constexpr size_t kEntryHeaderBytes = 24;
constexpr int kMaxLengthBytes = 4;

bool SameUuid(const quint8 *a, const quint8 *b)
{
    return std::memcmp(a, b, 16) == 0;
}

// The password's bytes up to its first zero byte.
size_t PasswordLength(const QByteArray &password)
{
    const int zero = password.indexOf('\0');
    return size_t(zero < 0 ? password.size() : zero);
}

quint32 FlagsWord(const quint8 *flags, size_t length)
{
    quint8 word[4] = {};
    std::memcpy(word, flags, qMin<size_t>(length, 4));
    return ReadLittleEndian32(word);
}

} // namespace

// --- Locker ---------------------------------------------------------------------------------

std::vector<ApfsKeybagEntry> ParseKeybagLocker(const quint8 *locker, size_t size)
{
    std::vector<ApfsKeybagEntry> entries;
    if (!locker || size < kApfsKeybagEntriesAt)
        return entries;
    const quint16 count = ReadLittleEndian16(locker + 2);
    size_t pos = kApfsKeybagEntriesAt;
    for (quint16 i = 0; i < count; ++i) {
        if (size - pos < kEntryHeaderBytes)
            break;
        ApfsKeybagEntry e;
        e.uuid = locker + pos;
        e.tag = ReadLittleEndian16(locker + pos + 16);
        e.keyLength = ReadLittleEndian16(locker + pos + 18);
        if (size - pos - kEntryHeaderBytes < e.keyLength)
            break;
        e.key = locker + pos + kEntryHeaderBytes;
        entries.push_back(e);
        // Entries are aligned to 16 bytes.
        const size_t step = (size_t(e.keyLength) + kEntryHeaderBytes + 15) & ~size_t(15);
        if (step > size - pos)
            break;
        pos += step;
    }
    return entries;
}

// --- BER items ------------------------------------------------------------------------------

bool DerReader::ReadItem(quint8 tag, const quint8 *&content, size_t &length)
{
    if (m_failed || m_size - m_pos < 2 || m_data[m_pos] != tag) {
        m_failed = true;
        return false;
    }
    size_t at = m_pos + 1;
    size_t len = m_data[at++];
    if (len & 0x80) {
        const int bytes = int(len & 0x7F);
        if (bytes == 0 || bytes > kMaxLengthBytes || m_size - at < size_t(bytes)) {
            m_failed = true;
            return false;
        }
        len = 0;
        for (int i = 0; i < bytes; ++i)
            len = len << 8 | m_data[at++];
    }
    if (len > m_size - at) {
        m_failed = true;
        return false;
    }
    content = m_data + at;
    length = len;
    m_pos = at + len;
    return true;
}

bool DerReader::ReadBytes(quint8 tag, quint8 *out, size_t capacity, size_t &length)
{
    const quint8 *content = nullptr;
    size_t len = 0;
    if (!ReadItem(tag, content, len))
        return false;
    if (len > capacity) {
        m_failed = true;
        return false;
    }
    std::memcpy(out, content, len);
    length = len;
    return true;
}

bool DerReader::ReadInteger(quint8 tag, quint64 &value)
{
    const quint8 *content = nullptr;
    size_t len = 0;
    if (!ReadItem(tag, content, len))
        return false;
    if (len == 0 || len > 8) {
        m_failed = true;
        return false;
    }
    value = 0;
    for (size_t i = 0; i < len; ++i)
        value = value << 8 | content[i];
    return true;
}

bool DerReader::ReadNested(quint8 tag, DerReader &nested)
{
    const quint8 *content = nullptr;
    size_t len = 0;
    if (!ReadItem(tag, content, len))
        return false;
    nested = DerReader(content, len);
    return true;
}

// --- Blobs ----------------------------------------------------------------------------------

bool ParseBlobHeader(const quint8 *data, size_t size, ApfsBlobHeader &out)
{
    out = ApfsBlobHeader();
    DerReader blob(data, size), seq(nullptr, 0);
    size_t hmacLength = 0, saltLength = 0;
    if (!blob.ReadNested(0x30, seq) || !seq.ReadInteger(0x80, out.version)
        || !seq.ReadBytes(0x81, out.hmac, sizeof out.hmac, hmacLength) || hmacLength != sizeof out.hmac
        || !seq.ReadBytes(0x82, out.salt, sizeof out.salt, saltLength) || saltLength != sizeof out.salt
        || seq.Remaining() == 0)
        return false;
    out.payload = seq.Position();
    out.payloadLength = seq.Remaining();
    return true;
}

namespace {

// The items a KEK and a VEK payload begin with: version, UUID, flags and
// the wrapped key.
template <typename Blob>
bool ReadWrappedKey(DerReader &key, Blob &out)
{
    size_t uuidLength = 0, flagsLength = 0, wrappedLength = 0;
    quint8 flags[8] = {};
    if (!key.ReadInteger(0x80, out.version) || !key.ReadBytes(0x81, out.uuid, sizeof out.uuid, uuidLength)
        || uuidLength != sizeof out.uuid || !key.ReadBytes(0x82, flags, sizeof flags, flagsLength)
        || !key.ReadBytes(0x83, out.wrapped, sizeof out.wrapped, wrappedLength))
        return false;
    out.flags = FlagsWord(flags, flagsLength);
    out.wrappedLength = quint32(wrappedLength);
    return true;
}

bool OpenPayload(const quint8 *data, size_t size, DerReader &key)
{
    ApfsBlobHeader header;
    if (!ParseBlobHeader(data, size, header))
        return false;
    DerReader payload(header.payload, header.payloadLength);
    return payload.ReadNested(0xA3, key);
}

} // namespace

bool ParseKekBlob(const quint8 *data, size_t size, ApfsKekBlob &out)
{
    out = ApfsKekBlob();
    DerReader key(nullptr, 0);
    size_t saltLength = 0;
    if (!OpenPayload(data, size, key) || !ReadWrappedKey(key, out) || !key.ReadInteger(0x84, out.iterations)
        || out.iterations == 0 || out.iterations > kApfsMaxKekIterations || !key.ReadBytes(0x85, out.salt, sizeof out.salt, saltLength)) {
        WipeSecret(&out, sizeof out);
        out = ApfsKekBlob();
        return false;
    }
    out.saltLength = quint32(saltLength);
    return true;
}

bool ParseVekBlob(const quint8 *data, size_t size, ApfsVekBlob &out)
{
    out = ApfsVekBlob();
    DerReader key(nullptr, 0);
    if (!OpenPayload(data, size, key) || !ReadWrappedKey(key, out)) {
        WipeSecret(&out, sizeof out);
        out = ApfsVekBlob();
        return false;
    }
    return true;
}

// --- Key manager ----------------------------------------------------------------------------

KeyManager::~KeyManager()
{
    Clear();
}

void KeyManager::SetSource(BlockReader reader, quint32 blockSize)
{
    m_read = std::move(reader);
    m_blockSize = blockSize;
}

void KeyManager::Clear()
{
    if (!m_locker.isEmpty())
        WipeSecret(m_locker.data(), size_t(m_locker.size()));
    m_locker.clear();
    WipeSecret(m_containerUuid, sizeof m_containerUuid);
    m_loaded = false;
}

void KeyManager::SetContainerLocker(const QByteArray &locker, const quint8 *containerUuid)
{
    Clear();
    m_locker = locker;
    std::memcpy(m_containerUuid, containerUuid, 16);
    m_loaded = true;
}

bool KeyManager::Init(quint64 first, quint64 count, const quint8 *containerUuid)
{
    Clear();
    QByteArray locker;
    if (!containerUuid || !LoadKeybag(locker, kApfsContainerKeybagType, first, count, containerUuid))
        return false;
    m_locker = locker;
    std::memcpy(m_containerUuid, containerUuid, 16);
    m_loaded = true;
    return true;
}

bool KeyManager::LoadKeybag(QByteArray &locker, quint32 expectedType, quint64 first, quint64 count,
                            const quint8 *uuid)
{
    locker.clear();
    // A keybag is a few blocks; a count beyond that is damage.
    constexpr quint64 kMaxKeybagBytes = 1u << 20;
    if (!m_read || !uuid || m_blockSize < kApfsCryptoUnitBytes || count == 0
        || count > kMaxKeybagBytes / m_blockSize)
        return false;
    QByteArray bytes(int(count * m_blockSize), '\0');
    auto *data = reinterpret_cast<quint8 *>(bytes.data());
    bool ok = m_read(data, first, quint32(count))
              && LoadKeybagBytes(locker, expectedType, data, size_t(bytes.size()), first, uuid);
    WipeSecret(data, size_t(bytes.size()));
    return ok;
}

bool KeyManager::LoadKeybagBytes(QByteArray &locker, quint32 expectedType, quint8 *bytes, size_t size,
                                 quint64 first, const quint8 *uuid) const
{
    locker.clear();
    if (!bytes || !uuid || size < kApfsKeybagLockerAt + kApfsKeybagEntriesAt || size % kApfsCryptoUnitBytes != 0)
        return false;
    const quint64 unitsPerBlock = qMax<quint32>(m_blockSize / kApfsCryptoUnitBytes, 1);
    if (first > ~quint64(0) / unitsPerBlock)
        return false;
    AesXts xts;
    if (!xts.SetKeys(uuid, uuid, 16))
        return false;
    const quint64 tweak = first * unitsPerBlock;
    for (size_t unit = 0; unit < size / kApfsCryptoUnitBytes; ++unit) {
        quint8 *p = bytes + unit * kApfsCryptoUnitBytes;
        xts.Decrypt(p, p, kApfsCryptoUnitBytes, tweak + unit);
    }
    if (!VerifyObjectChecksum(bytes, size) || ReadLittleEndian32(bytes + 24) != expectedType)
        return false;
    const quint8 *l = bytes + kApfsKeybagLockerAt;
    if (ReadLittleEndian16(l) != kApfsLockerVersion)
        return true;
    // The byte count covers the entries; the locker's own header comes first.
    const size_t kept = qMin<size_t>(size_t(ReadLittleEndian32(l + 4)) + kApfsKeybagEntriesAt,
                                     size - kApfsKeybagLockerAt);
    locker = QByteArray(reinterpret_cast<const char *>(l), int(kept));
    return true;
}

const ApfsKeybagEntry *KeyManager::FindEntry(const std::vector<ApfsKeybagEntry> &entries, const quint8 *uuid,
                                             quint16 tag) const
{
    for (const ApfsKeybagEntry &e : entries)
        if (e.tag == tag && SameUuid(e.uuid, uuid))
            return &e;
    return nullptr;
}

bool KeyManager::LoadVolumeKeybag(QByteArray &locker, const quint8 *volumeUuid)
{
    locker.clear();
    if (!m_loaded || !volumeUuid)
        return false;
    const auto entries = ParseKeybagLocker(reinterpret_cast<const quint8 *>(m_locker.constData()),
                                           size_t(m_locker.size()));
    const ApfsKeybagEntry *place = FindEntry(entries, volumeUuid, kApfsKeybagTagUnlockRecords);
    if (!place || place->keyLength != 16)
        return false;
    const quint64 first = ReadLittleEndian64(place->key), count = ReadLittleEndian64(place->key + 8);
    return LoadKeybag(locker, kApfsVolumeKeybagType, first, count, volumeUuid);
}

bool KeyManager::GetPasswordHint(QString &hint, const quint8 *volumeUuid)
{
    hint.clear();
    QByteArray locker;
    if (!LoadVolumeKeybag(locker, volumeUuid))
        return false;
    const auto entries = ParseKeybagLocker(reinterpret_cast<const quint8 *>(locker.constData()),
                                           size_t(locker.size()));
    const ApfsKeybagEntry *e = FindEntry(entries, volumeUuid, kApfsKeybagTagHint);
    if (e)
        hint = QString::fromUtf8(reinterpret_cast<const char *>(e->key), e->keyLength);
    WipeSecret(locker.data(), size_t(locker.size()));
    return e != nullptr;
}

bool KeyManager::VerifyBlob(const quint8 *blob, size_t size, const quint8 **payload, size_t *payloadLength)
{
    ApfsBlobHeader header;
    if (!ParseBlobHeader(blob, size, header))
        return false;
    quint8 key[kSha256Bytes], mac[kSha256Bytes];
    Sha256 sha;
    sha.Update(kBlobHmacPrefix, sizeof kBlobHmacPrefix);
    sha.Update(header.salt, sizeof header.salt);
    sha.Final(key);
    HmacSha256(key, sizeof key, header.payload, header.payloadLength, mac);
    const bool genuine = CryptoPP::VerifyBufsEqual(mac, header.hmac, sizeof mac);
    WipeSecret(key, sizeof key);
    if (genuine && payload)
        *payload = header.payload;
    if (genuine && payloadLength)
        *payloadLength = header.payloadLength;
    return genuine;
}

bool KeyManager::UnwrapKek(const ApfsKekBlob &kek, const QByteArray &password, quint8 *out, int &keySizeCode) const
{
    CryptoPP::SecByteBlock derived(32);
    if (!Pbkdf2HmacSha256(reinterpret_cast<const quint8 *>(password.constData()), PasswordLength(password),
                          kek.salt, kek.saltLength, quint32(qMin(kek.iterations, kApfsMaxKekIterations)),
                          derived.data(), derived.size()))
        return false;
    bool ok = false;
    switch (kek.flags) {
    case kApfsKeyFlagsAes256:
    case kApfsKeyFlagsAes256Alt:
        keySizeCode = ApfsAes256;
        ok = kek.wrappedLength >= 40 && AesKeyUnwrap(out, kek.wrapped, 32, derived.data(), ApfsAes256);
        break;
    case kApfsKeyFlagsAes128:
        keySizeCode = ApfsAes128;
        ok = kek.wrappedLength >= 24 && AesKeyUnwrap(out, kek.wrapped, 16, derived.data(), ApfsAes128);
        break;
    default:
        break;
    }
    if (!ok)
        WipeSecret(out, 32);
    return ok;
}

bool KeyManager::UnlockVolumeKey(quint8 *vek, const quint8 *volumeUuid, const QByteArray &password)
{
    if (!vek || !volumeUuid)
        return false;
    WipeSecret(vek, 32);
    QByteArray locker;
    if (!LoadVolumeKeybag(locker, volumeUuid))
        return false;
    const auto volumeEntries = ParseKeybagLocker(reinterpret_cast<const quint8 *>(locker.constData()),
                                                 size_t(locker.size()));
    CryptoPP::SecByteBlock kek(32);
    int kekSize = -1;
    ApfsKekBlob blob;
    for (const ApfsKeybagEntry &e : volumeEntries) {
        if (e.tag != kApfsKeybagTagUnlockRecords)
            continue;
        if (!VerifyBlob(e.key, e.keyLength) || !ParseKekBlob(e.key, e.keyLength, blob))
            continue;
        if (blob.flags != kApfsKeyFlagsAes256 && blob.flags != kApfsKeyFlagsAes256Alt
            && blob.flags != kApfsKeyFlagsAes128) {
            qWarning().noquote() << QStringLiteral("Unknown KEK key flags 82/00 = %1. Please file a bug report.")
                                        .arg(blob.flags, 0, 16);
            WipeSecret(&blob, sizeof blob);
            continue;
        }
        const bool unwrapped = UnwrapKek(blob, password, kek.data(), kekSize);
        WipeSecret(&blob, sizeof blob);
        if (unwrapped)
            break;
        kekSize = -1;
    }
    WipeSecret(locker.data(), size_t(locker.size()));
    if (kekSize < 0)
        return false;

    const auto entries = ParseKeybagLocker(reinterpret_cast<const quint8 *>(m_locker.constData()),
                                           size_t(m_locker.size()));
    const ApfsKeybagEntry *e = FindEntry(entries, volumeUuid, kApfsKeybagTagVolumeKey);
    ApfsVekBlob vekBlob;
    if (!e || !VerifyBlob(e->key, e->keyLength) || !ParseVekBlob(e->key, e->keyLength, vekBlob))
        return false;
    bool ok = false;
    if (vekBlob.flags == kApfsKeyFlagsAes256) {
        ok = vekBlob.wrappedLength >= 40 && AesKeyUnwrap(vek, vekBlob.wrapped, 32, kek.data(), kekSize);
    } else if (vekBlob.flags == kApfsKeyFlagsAes128) {
        ok = vekBlob.wrappedLength >= 24 && AesKeyUnwrap(vek, vekBlob.wrapped, 16, kek.data(), kekSize);
        if (ok) {
            // The second half is derived from the first and the blob's UUID.
            quint8 digest[kSha256Bytes];
            Sha256 sha;
            sha.Update(vek, 16);
            sha.Update(vekBlob.uuid, sizeof vekBlob.uuid);
            sha.Final(digest);
            std::memcpy(vek + 16, digest, 16);
            WipeSecret(digest, sizeof digest);
        }
    } else {
        qWarning().noquote() << QStringLiteral("Unknown VEK key flags 82/00 = %1. Please file a bug report.")
                                    .arg(vekBlob.flags, 0, 16);
    }
    WipeSecret(&vekBlob, sizeof vekBlob);
    if (!ok)
        WipeSecret(vek, 32);
    return ok;
}
