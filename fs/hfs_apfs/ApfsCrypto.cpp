#include "fs/hfs_apfs/ApfsCrypto.h"

#include <crypto++/aes.h>
#include <crypto++/hmac.h>
#include <crypto++/misc.h>
#include <crypto++/pwdbased.h>
#include <crypto++/secblock.h>
#include <crypto++/sha.h>
#include <crypto++/xts.h>

#include <cstring>

namespace {

constexpr quint64 kFletcherModulus = 0xFFFFFFFFull;
constexpr quint8 kUnwrapInitialValue = 0xA6; // RFC 3394's default initial value, every byte

void PutBigEndian64(quint8 *out, quint64 v)
{
    for (int i = 7; i >= 0; --i) {
        out[i] = quint8(v);
        v >>= 8;
    }
}

} // namespace

int ApfsAesKeyBytes(int keySizeCode)
{
    switch (keySizeCode) {
    case ApfsAes128: return 16;
    case ApfsAes192: return 24;
    case ApfsAes256: return 32;
    default: return 0;
    }
}

void WipeSecret(void *data, size_t length)
{
    if (data && length)
        CryptoPP::SecureWipeBuffer(static_cast<quint8 *>(data), length);
}

// --- AES ----------------------------------------------------------------------------------

// Crypto++ keeps each schedule in a secure block that is wiped when the
// object goes, so clearing is letting them go.
struct Aes::Schedules
{
    CryptoPP::AES::Encryption encryption;
    CryptoPP::AES::Decryption decryption;
};

Aes::Aes() = default;

Aes::~Aes()
{
    Clear();
}

bool Aes::SetKey(const quint8 *key, int keySizeCode)
{
    Clear();
    const int bytes = ApfsAesKeyBytes(keySizeCode);
    if (!key || bytes == 0)
        return false;
    try {
        auto keys = std::make_unique<Schedules>();
        keys->encryption.SetKey(key, size_t(bytes));
        keys->decryption.SetKey(key, size_t(bytes));
        m_keys = std::move(keys);
    } catch (const CryptoPP::Exception &) {
        return false;
    }
    return true;
}

void Aes::EncryptBlock(const quint8 *in, quint8 *out) const
{
    if (m_keys)
        m_keys->encryption.ProcessBlock(in, out);
    else
        std::memset(out, 0, CryptoPP::AES::BLOCKSIZE);
}

void Aes::DecryptBlock(const quint8 *in, quint8 *out) const
{
    if (m_keys)
        m_keys->decryption.ProcessBlock(in, out);
    else
        std::memset(out, 0, CryptoPP::AES::BLOCKSIZE);
}

void Aes::Clear()
{
    m_keys.reset();
}

bool Aes::HasKey() const
{
    return m_keys != nullptr;
}

// --- AES-XTS --------------------------------------------------------------------------------

struct AesXts::Modes
{
    CryptoPP::XTS_Mode<CryptoPP::AES>::Decryption decryption;
    CryptoPP::XTS_Mode<CryptoPP::AES>::Encryption encryption;
};

AesXts::AesXts() = default;

AesXts::~AesXts()
{
    Clear();
}

bool AesXts::SetKeys(const quint8 *key1, const quint8 *key2, int keyBytes)
{
    Clear();
    if (!key1 || !key2 || (keyBytes != 16 && keyBytes != 32))
        return false;
    // Crypto++ takes the data key followed by the tweak key.
    CryptoPP::SecByteBlock both(size_t(keyBytes) * 2);
    std::memcpy(both.data(), key1, size_t(keyBytes));
    std::memcpy(both.data() + keyBytes, key2, size_t(keyBytes));
    const quint8 zeroTweak[16] = {};
    try {
        auto modes = std::make_unique<Modes>();
        modes->decryption.SetKeyWithIV(both.data(), both.size(), zeroTweak, sizeof zeroTweak);
        modes->encryption.SetKeyWithIV(both.data(), both.size(), zeroTweak, sizeof zeroTweak);
        m_modes = std::move(modes);
    } catch (const CryptoPP::Exception &) {
        return false;
    }
    return true;
}

namespace {

template <typename Mode>
bool RunXts(Mode &mode, quint8 *out, const quint8 *in, quint64 bytes, quint64 tweak)
{
    // Whole 16-byte blocks only: without ciphertext stealing a tail cannot
    // be decrypted, and it stays as it is.
    const quint64 whole = bytes & ~quint64(15);
    if (out != in && bytes > whole)
        std::memmove(out + whole, in + whole, size_t(bytes - whole));
    if (whole == 0)
        return true;
    quint8 iv[16] = {};
    for (int i = 0; i < 8; ++i)
        iv[i] = quint8(tweak >> (8 * i));
    try {
        mode.Resynchronize(iv, sizeof iv);
        mode.ProcessData(out, in, size_t(whole));
    } catch (const CryptoPP::Exception &) {
        return false;
    }
    return true;
}

} // namespace

bool AesXts::Decrypt(quint8 *out, const quint8 *in, quint64 bytes, quint64 tweak)
{
    if (!m_modes || !out || !in)
        return false;
    return RunXts(m_modes->decryption, out, in, bytes, tweak);
}

bool AesXts::Encrypt(quint8 *out, const quint8 *in, quint64 bytes, quint64 tweak)
{
    if (!m_modes || !out || !in)
        return false;
    return RunXts(m_modes->encryption, out, in, bytes, tweak);
}

void AesXts::Clear()
{
    m_modes.reset();
}

bool AesXts::HasKeys() const
{
    return m_modes != nullptr;
}

// --- SHA-256, HMAC, PBKDF2 --------------------------------------------------------------------

Sha256::Sha256() : m_hash(std::make_unique<CryptoPP::SHA256>()) {}

Sha256::~Sha256() = default;

void Sha256::Init()
{
    m_hash->Restart();
}

void Sha256::Update(const quint8 *data, size_t length)
{
    if (data && length)
        m_hash->Update(data, length);
}

void Sha256::Final(quint8 *digest)
{
    m_hash->Final(digest);
}

void HmacSha256(const quint8 *key, size_t keyLength, const quint8 *message, size_t messageLength, quint8 *out)
{
    static const quint8 kNoBytes[1] = {};
    CryptoPP::HMAC<CryptoPP::SHA256> mac(key ? key : kNoBytes, key ? keyLength : 0);
    mac.CalculateDigest(out, message ? message : kNoBytes, message ? messageLength : 0);
}

bool Pbkdf2HmacSha256(const quint8 *password, size_t passwordLength, const quint8 *salt, size_t saltLength,
                      quint32 iterations, quint8 *out, size_t outLength)
{
    if (!out || outLength == 0)
        return false;
    static const quint8 kNoBytes[1] = {};
    try {
        CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> kdf;
        kdf.DeriveKey(out, outLength, 0, password ? password : kNoBytes, password ? passwordLength : 0,
                      salt ? salt : kNoBytes, salt ? saltLength : 0, iterations ? iterations : 1, 0);
    } catch (const CryptoPP::Exception &) {
        WipeSecret(out, outLength);
        return false;
    }
    return true;
}

// --- AES key wrap ---------------------------------------------------------------------------

bool AesKeyUnwrap(quint8 *out, const quint8 *wrapped, quint32 unwrappedLength, const quint8 *kek, int keySizeCode,
                  quint8 *integrity)
{
    if (!out || !wrapped || !kek || unwrappedLength < 16 || unwrappedLength % 8 != 0)
        return false;
    Aes aes;
    if (!aes.SetKey(kek, keySizeCode))
        return false;
    const quint32 n = unwrappedLength / 8;
    // B = A | R[i] in one secure block, so that one wipe covers it.
    CryptoPP::SecByteBlock a(8), b(16);
    std::memcpy(a.data(), wrapped, 8);
    std::memmove(out, wrapped + 8, unwrappedLength);
    for (int j = 5; j >= 0; --j) {
        for (quint32 i = n; i >= 1; --i) {
            quint8 t[8];
            PutBigEndian64(t, quint64(n) * quint64(j) + i);
            for (int k = 0; k < 8; ++k)
                b[k] = quint8(a[k] ^ t[k]);
            std::memcpy(b.data() + 8, out + (i - 1) * 8, 8);
            aes.DecryptBlock(b.data(), b.data());
            std::memcpy(a.data(), b.data(), 8);
            std::memcpy(out + (i - 1) * 8, b.data() + 8, 8);
        }
    }
    aes.Clear();
    if (integrity)
        std::memcpy(integrity, a.data(), 8);
    bool ok = true;
    for (int k = 0; k < 8; ++k)
        ok &= a[k] == kUnwrapInitialValue;
    return ok;
}

bool AesKeyWrap(quint8 *out, const quint8 *plain, quint32 plainLength, const quint8 *kek, int keySizeCode)
{
    if (!out || !plain || !kek || plainLength < 16 || plainLength % 8 != 0)
        return false;
    Aes aes;
    if (!aes.SetKey(kek, keySizeCode))
        return false;
    const quint32 n = plainLength / 8;
    CryptoPP::SecByteBlock a(8), b(16);
    std::memset(a.data(), kUnwrapInitialValue, 8);
    std::memmove(out + 8, plain, plainLength);
    for (quint32 j = 0; j <= 5; ++j) {
        for (quint32 i = 1; i <= n; ++i) {
            std::memcpy(b.data(), a.data(), 8);
            std::memcpy(b.data() + 8, out + 8 * i, 8);
            aes.EncryptBlock(b.data(), b.data());
            quint8 t[8];
            PutBigEndian64(t, quint64(n) * j + i);
            for (int k = 0; k < 8; ++k)
                a[k] = quint8(b[k] ^ t[k]);
            std::memcpy(out + 8 * i, b.data() + 8, 8);
        }
    }
    std::memcpy(out, a.data(), 8);
    return true;
}

// --- Fletcher-64 ------------------------------------------------------------------------------

quint64 Fletcher64(const quint8 *words, size_t count, quint64 start)
{
    quint64 sum1 = (start & 0xFFFFFFFFull) % kFletcherModulus;
    quint64 sum2 = (start >> 32) % kFletcherModulus;
    for (size_t i = 0; i < count; ++i) {
        const quint8 *w = words + 4 * i;
        const quint64 word = quint64(w[0]) | quint64(w[1]) << 8 | quint64(w[2]) << 16 | quint64(w[3]) << 24;
        sum1 = (sum1 + word) % kFletcherModulus;
        sum2 = (sum2 + sum1) % kFletcherModulus;
    }
    return sum2 << 32 | sum1;
}

quint64 ComputeObjectChecksum(const quint8 *object, size_t length)
{
    if (!object || length < 8)
        return 0;
    const quint64 state = Fletcher64(object + 8, length / 4 - 2, 0);
    const quint64 sum1 = state & 0xFFFFFFFFull, sum2 = state >> 32;
    const quint64 low = kFletcherModulus - (sum1 + sum2) % kFletcherModulus;
    const quint64 high = kFletcherModulus - (sum1 + low) % kFletcherModulus;
    return high << 32 | low;
}

bool VerifyObjectChecksum(const quint8 *object, size_t length)
{
    if (!object || length < 16)
        return false;
    quint64 stored = 0;
    for (int i = 7; i >= 0; --i)
        stored = stored << 8 | object[i];
    if (stored == 0 || stored == ~quint64(0))
        return false;
    quint64 state = Fletcher64(object + 8, length / 4 - 2, 0);
    state = Fletcher64(object, 2, state);
    return state == 0;
}
