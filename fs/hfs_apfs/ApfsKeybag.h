// APFS keybags and the key blobs they carry.
//
// A container keybag (object type 'keys', encrypted with the container's
// UUID) holds per volume the wrapped volume encryption key (tag 2) and the
// place of the volume's own keybag (tag 3). A volume keybag (type 'recs',
// encrypted with the volume's UUID) holds the wrapped key-encryption keys,
// one per password (tag 3), and the password hint (tag 4). The key blobs
// are BER items: a header with an HMAC and its salt, and a payload with the
// wrapped key, its flags and, for a KEK, the PBKDF2 salt and iteration
// count.
//
// Everything here parses decrypted bytes that came from the disk: every
// length is checked against the locker, the blob and the slot of its field,
// so any bytes give a defined answer and no read leaves the buffer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <vector>

constexpr quint32 kApfsContainerKeybagType = 0x6B657973; // 'keys'
constexpr quint32 kApfsVolumeKeybagType = 0x72656373;    // 'recs'
constexpr quint16 kApfsKeybagTagVolumeKey = 2;           // container: wrapped VEK blob
constexpr quint16 kApfsKeybagTagUnlockRecords = 3;       // container: volume keybag place; volume: KEK blob
constexpr quint16 kApfsKeybagTagHint = 4;                // volume: password hint
constexpr quint16 kApfsLockerVersion = 2;
constexpr quint32 kApfsKeybagLockerAt = 32;              // the locker's place in the keybag object
constexpr quint32 kApfsKeybagEntriesAt = 16;             // the first entry's place in the locker

// One entry of a keybag locker; `key` points into the locker bytes.
struct ApfsKeybagEntry
{
    const quint8 *uuid = nullptr; // 16 bytes
    quint16 tag = 0;
    quint16 keyLength = 0;
    const quint8 *key = nullptr;
};
// The entries of locker bytes (the locker header first). Entries stop at
// the key count, or at the first one whose header or key data would run
// past the locker; the ones before it are kept.
std::vector<ApfsKeybagEntry> ParseKeybagLocker(const quint8 *locker, size_t size);

// A reader of BER tag-length-value items with one-byte tags. A length of
// more than 4 length bytes, an indefinite length or one past the data is
// a failure; nothing is read after a failure.
class DerReader
{
public:
    DerReader(const quint8 *data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    // The next item, which must carry `tag`: its content bytes.
    bool ReadItem(quint8 tag, const quint8 *&content, size_t &length);
    // The content of an item of `tag` copied to `out` (at most `capacity`
    // bytes: a longer item fails); `length` gets its length.
    bool ReadBytes(quint8 tag, quint8 *out, size_t capacity, size_t &length);
    // An integer item read big-endian (at most 8 content bytes).
    bool ReadInteger(quint8 tag, quint64 &value);
    // A constructed item of `tag`, as a reader of its content.
    bool ReadNested(quint8 tag, DerReader &nested);
    const quint8 *Position() const { return m_data + m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    bool Failed() const { return m_failed; }

private:
    const quint8 *m_data;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};

// The header of a key blob: a sequence of an integer, the HMAC, its salt
// and the payload, which runs to the end of the sequence.
struct ApfsBlobHeader
{
    quint64 version = 0;
    quint8 hmac[32] = {};
    quint8 salt[8] = {};
    const quint8 *payload = nullptr; // inside the parsed bytes
    size_t payloadLength = 0;
};
bool ParseBlobHeader(const quint8 *data, size_t size, ApfsBlobHeader &out);

// A wrapped key-encryption key (the payload of a volume keybag's tag-3 blob).
struct ApfsKekBlob
{
    quint64 version = 0;
    quint8 uuid[16] = {};
    quint32 flags = 0; // the first four bytes of the flags item, little-endian
    quint8 wrapped[40] = {};
    quint32 wrappedLength = 0;
    quint64 iterations = 0; // 1 to kApfsMaxKekIterations in a parsed blob
    quint8 salt[16] = {};
    quint32 saltLength = 0;
};
// A count past this is damage: PBKDF2 would run for minutes on it.
constexpr quint64 kApfsMaxKekIterations = 1ull << 25;
// `data` is the whole blob (header and payload).
bool ParseKekBlob(const quint8 *data, size_t size, ApfsKekBlob &out);

// A wrapped volume encryption key (the payload of a container keybag's
// tag-2 blob).
struct ApfsVekBlob
{
    quint64 version = 0;
    quint8 uuid[16] = {};
    quint32 flags = 0;
    quint8 wrapped[40] = {};
    quint32 wrappedLength = 0;
};
bool ParseVekBlob(const quint8 *data, size_t size, ApfsVekBlob &out);

// KEK and VEK flags that choose the unwrap.
constexpr quint32 kApfsKeyFlagsAes256 = 0;
constexpr quint32 kApfsKeyFlagsAes128 = 2;
constexpr quint32 kApfsKeyFlagsAes256Alt = 0x10; // a KEK only

// The container keybag of one container and the unwraps through it.
class KeyManager
{
public:
    // Reads `count` whole container blocks from `first` into `buffer`.
    using BlockReader = std::function<bool(quint8 *buffer, quint64 first, quint32 count)>;

    KeyManager() = default;
    ~KeyManager();
    KeyManager(const KeyManager &) = delete;
    KeyManager &operator=(const KeyManager &) = delete;

    void SetSource(BlockReader reader, quint32 blockSize);
    // Loads the container keybag at `first` (`count` blocks), decrypted
    // with the container UUID; false (and nothing loaded) when it fails.
    bool Init(quint64 first, quint64 count, const quint8 *containerUuid);
    // Reads, decrypts and checks a keybag object: its checksum over all
    // its bytes and its object type. The locker of a version other than 2
    // is left empty (still true).
    bool LoadKeybag(QByteArray &locker, quint32 expectedType, quint64 first, quint64 count, const quint8 *uuid);
    // The same on bytes already read (the fuzzer's and the tests' way in).
    bool LoadKeybagBytes(QByteArray &locker, quint32 expectedType, quint8 *bytes, size_t size, quint64 first,
                         const quint8 *uuid) const;
    // The volume keybag's hint for the volume; false when there is none.
    bool GetPasswordHint(QString &hint, const quint8 *volumeUuid);
    // Unwraps the volume's 32-byte VEK with `password`; false for a wrong
    // password or any missing or damaged piece. Every derived key is wiped
    // before it returns, and `vek` too when it fails.
    bool UnlockVolumeKey(quint8 *vek, const quint8 *volumeUuid, const QByteArray &password);
    // Checks a blob's HMAC; on success `payload` and `payloadLength` name
    // the payload inside `blob`.
    static bool VerifyBlob(const quint8 *blob, size_t size, const quint8 **payload = nullptr,
                           size_t *payloadLength = nullptr);

    bool Loaded() const { return m_loaded; }
    const QByteArray &ContainerLocker() const { return m_locker; }
    // Tests and the fuzzer set a decrypted container locker directly.
    void SetContainerLocker(const QByteArray &locker, const quint8 *containerUuid);
    void Clear();

private:
    // The container entry of `tag` for the volume, or null.
    const ApfsKeybagEntry *FindEntry(const std::vector<ApfsKeybagEntry> &entries, const quint8 *uuid,
                                     quint16 tag) const;
    bool LoadVolumeKeybag(QByteArray &locker, const quint8 *volumeUuid);
    bool UnwrapKek(const ApfsKekBlob &kek, const QByteArray &password, quint8 *out, int &keySizeCode) const;

    BlockReader m_read;
    quint32 m_blockSize = 4096;
    QByteArray m_locker;
    quint8 m_containerUuid[16] = {};
    bool m_loaded = false;
};
