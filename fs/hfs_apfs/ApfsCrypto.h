// The cryptographic and checksum primitives of the APFS code: AES blocks,
// AES-XTS over 512-byte units, SHA-256, HMAC-SHA-256, PBKDF2-HMAC-SHA-256,
// AES key unwrap and the Fletcher-64 checksum of APFS objects.
//
// The ciphers and digests are Crypto++'s (constant time, AES-NI where the
// processor has it); only the key unwrap and Fletcher-64 are ours. Every
// object here wipes its key material when it is cleared or destroyed, and
// no operation throws: Crypto++'s exceptions end as a false result.
#pragma once

#include <QtGlobal>

#include <memory>

namespace CryptoPP {
class SHA256;
}

// Key-size codes of the AES key setup and the key unwrap.
enum ApfsAesKeySize : int {
    ApfsAes128 = 0,
    ApfsAes192 = 1,
    ApfsAes256 = 2,
};
// The key length in bytes of a key-size code; 0 for an unknown code.
int ApfsAesKeyBytes(int keySizeCode);

constexpr quint32 kApfsCryptoUnitBytes = 512; // the unit of volume and keybag encryption

// One AES key: both directions' schedules. A new object holds no key and
// leaves the output of the block operations zero.
class Aes
{
public:
    Aes();
    ~Aes();
    Aes(const Aes &) = delete;
    Aes &operator=(const Aes &) = delete;

    // False for an unknown key-size code (the object is then cleared).
    bool SetKey(const quint8 *key, int keySizeCode);
    void EncryptBlock(const quint8 *in, quint8 *out) const;
    void DecryptBlock(const quint8 *in, quint8 *out) const;
    // Wipes both schedules.
    void Clear();
    bool HasKey() const;

private:
    struct Schedules;
    std::unique_ptr<Schedules> m_keys;
};

// AES-XTS decryption (IEEE 1619) with a data key and a tweak key of the
// same length, without ciphertext stealing.
class AesXts
{
public:
    AesXts();
    ~AesXts();
    AesXts(const AesXts &) = delete;
    AesXts &operator=(const AesXts &) = delete;

    // `keyBytes` is the length of each key (16 or 32).
    bool SetKeys(const quint8 *key1, const quint8 *key2, int keyBytes);
    // Decrypts `bytes` (a multiple of 16; a tail below 16 is left as it is)
    // from `in` to `out` as one data unit whose tweak is `tweak`; `out` may
    // equal `in`. False without keys.
    bool Decrypt(quint8 *out, const quint8 *in, quint64 bytes, quint64 tweak);
    // Decrypts `units` consecutive 512-byte units in place, the first with
    // tweak `firstTweak`, each next one with the next tweak.
    bool DecryptUnits(quint8 *buffer, quint64 units, quint64 firstTweak);
    // The counterpart, for the fixtures of the tests.
    bool Encrypt(quint8 *out, const quint8 *in, quint64 bytes, quint64 tweak);
    void Clear();
    bool HasKeys() const;

private:
    struct Modes;
    std::unique_ptr<Modes> m_modes;
};

// SHA-256 (FIPS 180-4). Final writes 32 bytes and starts a new message.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void Init();
    void Update(const quint8 *data, size_t length);
    void Final(quint8 *digest);

private:
    std::unique_ptr<CryptoPP::SHA256> m_hash;
};

constexpr int kSha256Bytes = 32;

// HMAC (RFC 2104) over SHA-256 into 32 bytes.
void HmacSha256(const quint8 *key, size_t keyLength, const quint8 *message, size_t messageLength, quint8 *out);

// PBKDF2 (RFC 8018) with HMAC-SHA-256; an iteration count of 0 counts as 1.
// False when the output length is 0 or the library refuses the arguments.
bool Pbkdf2HmacSha256(const quint8 *password, size_t passwordLength, const quint8 *salt, size_t saltLength,
                      quint32 iterations, quint8 *out, size_t outLength);

// AES key unwrap (RFC 3394) of `wrapped` (`unwrappedLength` + 8 bytes) into
// `out` (`unwrappedLength` bytes, a multiple of 8, at least 16) under `kek`.
// True when the integrity value is the RFC's default initial value; it is
// written to `integrity` (8 bytes) when given. `out` holds the unwrapped
// bytes also when the check fails, so the caller wipes it.
bool AesKeyUnwrap(quint8 *out, const quint8 *wrapped, quint32 unwrappedLength, const quint8 *kek, int keySizeCode,
                  quint8 *integrity = nullptr);
// The wrap of RFC 3394, for the fixtures of the tests.
bool AesKeyWrap(quint8 *out, const quint8 *plain, quint32 plainLength, const quint8 *kek, int keySizeCode);

// The Fletcher-64 state over `count` little-endian 32-bit words, both sums
// modulo 2^32 - 1, continued from `start` (sum2 << 32 | sum1).
quint64 Fletcher64(const quint8 *words, size_t count, quint64 start);
// Whether an APFS object's stored checksum (its first 8 bytes) matches the
// rest of its `length` bytes; a checksum of 0 or all ones never does.
bool VerifyObjectChecksum(const quint8 *object, size_t length);
// The checksum an object of `length` bytes must carry in its first 8 bytes.
quint64 ComputeObjectChecksum(const quint8 *object, size_t length);

// Overwrites `length` bytes so that the compiler cannot leave them out.
void WipeSecret(void *data, size_t length);
