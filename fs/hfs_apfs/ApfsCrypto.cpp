#include "fs/hfs_apfs/ApfsCrypto.h"

#include <crypto++/aes.h>
#include <crypto++/hmac.h>
#include <crypto++/misc.h>
#include <crypto++/pwdbased.h>
#include <crypto++/secblock.h>
#include <crypto++/sha.h>

#include <QtEndian>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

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

// XTS over Crypto++'s AES: the tweaks of a unit are worked out first, then
// the whole unit goes through the block cipher's multi-block call, with the
// tweaks XORed in before and after. The call is told it may run blocks side
// by side (BT_AllowParallel): without that flag its AES-NI code takes one
// block at a time. Crypto++'s own XTS mode walks block by block and reaches
// a fraction of that speed.
struct AesXts::Modes
{
    CryptoPP::AES::Encryption tweakCipher;
    CryptoPP::AES::Decryption dataDecryption;
    CryptoPP::AES::Encryption dataEncryption;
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
    try {
        auto modes = std::make_unique<Modes>();
        modes->tweakCipher.SetKey(key2, size_t(keyBytes));
        modes->dataDecryption.SetKey(key1, size_t(keyBytes));
        modes->dataEncryption.SetKey(key1, size_t(keyBytes));
        m_modes = std::move(modes);
    } catch (const CryptoPP::Exception &) {
        return false;
    }
    return true;
}

namespace {

constexpr size_t kTweakRun = 32; // blocks of tweaks worked out at a time (one 512-byte unit)

// Multiplies the 128-bit tweak (two little-endian halves) by x in GF(2^128).
inline void NextTweak(quint64 &low, quint64 &high)
{
    // Without a branch: the carry is as likely as not.
    const quint64 carry = quint64(0) - (high >> 63);
    high = high << 1 | low >> 63;
    low = low << 1 ^ (carry & 0x87);
}

constexpr size_t kBlocksPerUnit = kApfsCryptoUnitBytes / 16;

#if defined(__SSE2__)
// The tweak times x on one 128-bit value: each 32-bit lane doubled, the
// bit leaving a lane carried into the next, the one leaving the top
// folded back as 0x87. An add and a compare rather than shifts: the
// processor runs those on more of its vector ports.
inline __m128i TimesX(__m128i t)
{
    const __m128i signs = _mm_cmpgt_epi32(_mm_setzero_si128(), t);
    const __m128i carries = _mm_and_si128(_mm_shuffle_epi32(signs, 0x93), _mm_set_epi32(1, 1, 1, 0x87));
    return _mm_xor_si128(_mm_add_epi32(t, t), carries);
}

// The tweak chains of four units side by side (each alone would wait on
// its own last step).
struct FourTweakChains
{
    explicit FourTweakChains(const quint64 *starts)
    {
        const auto *s = reinterpret_cast<const __m128i *>(starts);
        t0 = _mm_load_si128(s);
        t1 = _mm_load_si128(s + 1);
        t2 = _mm_load_si128(s + 2);
        t3 = _mm_load_si128(s + 3);
    }
    // Each unit's current tweak to `out` (unit k's at `out` + k units),
    // then every chain one block on.
    void StoreAndStep(__m128i *out)
    {
        _mm_store_si128(out, t0);
        _mm_store_si128(out + kBlocksPerUnit, t1);
        _mm_store_si128(out + 2 * kBlocksPerUnit, t2);
        _mm_store_si128(out + 3 * kBlocksPerUnit, t3);
        t0 = TimesX(t0);
        t1 = TimesX(t1);
        t2 = TimesX(t2);
        t3 = TimesX(t3);
    }
    __m128i t0, t1, t2, t3;
};
#endif

// The tweaks of units `from` to `count - 1` into `tweaks` (32 blocks a
// unit, in the units' order), from each unit's encrypted first tweak in
// `starts`. The units' chains are independent, so four of them advance
// side by side.
inline void FillTweaks(quint64 *tweaks, const quint64 *starts, size_t from, size_t count)
{
    size_t u = from;
#if defined(__SSE2__)
    for (; u + 4 <= count; u += 4) {
        FourTweakChains chains(starts + 2 * u);
        auto *out = reinterpret_cast<__m128i *>(tweaks + 2 * u * kBlocksPerUnit);
        for (size_t b = 0; b < kBlocksPerUnit; ++b)
            chains.StoreAndStep(out + b);
    }
#endif
    for (; u < count; ++u) {
        quint64 low = qFromLittleEndian(starts[2 * u]), high = qFromLittleEndian(starts[2 * u + 1]);
        quint64 *out = tweaks + 2 * u * kBlocksPerUnit;
        for (size_t b = 0; b < kBlocksPerUnit; ++b) {
            out[2 * b] = qToLittleEndian(low);
            out[2 * b + 1] = qToLittleEndian(high);
            NextTweak(low, high);
        }
    }
}

// `data` ^= `mask` from byte `from` to byte `length` (both multiples of
// 16); `mask` is 16-byte aligned.
inline void XorInto(quint8 *data, const quint64 *mask, size_t from, size_t length)
{
#if defined(__SSE2__)
    const auto *m = reinterpret_cast<const __m128i *>(mask);
    auto *d = reinterpret_cast<__m128i *>(data);
    for (size_t i = from / 16; i < length / 16; ++i)
        _mm_storeu_si128(d + i, _mm_xor_si128(_mm_loadu_si128(d + i), _mm_load_si128(m + i)));
#else
    for (size_t i = from; i < length; i += 8) {
        quint64 a;
        std::memcpy(&a, data + i, 8);
        a ^= mask[i / 8];
        std::memcpy(data + i, &a, 8);
    }
#endif
}

// Finishes one run of units and readies the next in a single pass: the
// run's tweaks `mask` XORed into its decrypted `data`, the next run's
// tweaks worked out into `next` from `nextStarts`, and the next run's
// bytes at `nextData` asked into the cache, so that memory works while the
// cipher does. The XOR keeps the load and store ports busy, the tweaks the
// vector ports. Returns how many units it did both for (a multiple of 4);
// the rest is left to XorInto and FillTweaks.
#if defined(__SSE2__)
inline size_t FinishAndPrepare(quint8 *data, const quint64 *mask, size_t units, quint64 *next,
                               const quint64 *nextStarts, const quint8 *nextData, size_t nextUnits)
{
    const size_t both = qMin(units, nextUnits) & ~size_t(3);
    for (size_t u = 0; u < both; u += 4) {
        FourTweakChains chains(nextStarts + 2 * u);
        auto *out = reinterpret_cast<__m128i *>(next + 2 * u * kBlocksPerUnit);
        auto *d = reinterpret_cast<__m128i *>(data + u * kApfsCryptoUnitBytes);
        const auto *m = reinterpret_cast<const __m128i *>(mask + 2 * u * kBlocksPerUnit);
        const char *ahead = reinterpret_cast<const char *>(nextData + u * kApfsCryptoUnitBytes);
        for (size_t b = 0; b < kBlocksPerUnit; ++b) {
            // Four units are 32 cache lines: one a step.
            _mm_prefetch(ahead + 64 * b, _MM_HINT_T0);
            chains.StoreAndStep(out + b);
            __m128i *block = d + b;
            const __m128i *tweak = m + b;
            _mm_storeu_si128(block, _mm_xor_si128(_mm_loadu_si128(block), _mm_load_si128(tweak)));
            block += kBlocksPerUnit;
            tweak += kBlocksPerUnit;
            _mm_storeu_si128(block, _mm_xor_si128(_mm_loadu_si128(block), _mm_load_si128(tweak)));
            block += kBlocksPerUnit;
            tweak += kBlocksPerUnit;
            _mm_storeu_si128(block, _mm_xor_si128(_mm_loadu_si128(block), _mm_load_si128(tweak)));
            block += kBlocksPerUnit;
            tweak += kBlocksPerUnit;
            _mm_storeu_si128(block, _mm_xor_si128(_mm_loadu_si128(block), _mm_load_si128(tweak)));
        }
    }
    return both;
}
#else
inline size_t FinishAndPrepare(quint8 *, const quint64 *, size_t, quint64 *, const quint64 *, const quint8 *, size_t)
{
    return 0;
}
#endif

bool RunXts(const CryptoPP::AES::Encryption &tweakCipher, const CryptoPP::BlockTransformation &data, quint8 *out,
            const quint8 *in, quint64 bytes, quint64 tweak)
{
    // Whole 16-byte blocks only: without ciphertext stealing a tail cannot
    // be decrypted, and it stays as it is.
    const quint64 whole = bytes & ~quint64(15);
    if (out != in && bytes > whole)
        std::memmove(out + whole, in + whole, size_t(bytes - whole));
    if (whole == 0)
        return true;
    alignas(16) quint8 t[16] = {};
    for (int i = 0; i < 8; ++i)
        t[i] = quint8(tweak >> (8 * i));
    tweakCipher.ProcessBlock(t);
    quint64 low, high;
    std::memcpy(&low, t, 8);
    std::memcpy(&high, t + 8, 8);
    alignas(16) quint64 tweaks[kTweakRun * 2];
    for (quint64 done = 0; done < whole;) {
        const size_t blocks = size_t(qMin<quint64>((whole - done) / 16, kTweakRun));
        for (size_t b = 0; b < blocks; ++b) {
            tweaks[2 * b] = qToLittleEndian(low);
            tweaks[2 * b + 1] = qToLittleEndian(high);
            NextTweak(low, high);
        }
        const auto *tw = reinterpret_cast<const quint8 *>(tweaks);
        quint8 *o = out + done;
        const quint8 *src = in + done;
        const size_t length = blocks * 16;
        for (size_t i = 0; i < length; i += 8) {
            quint64 a, b;
            std::memcpy(&a, src + i, 8);
            std::memcpy(&b, tw + i, 8);
            a ^= b;
            std::memcpy(o + i, &a, 8);
        }
        // The output XORed with the tweaks again after the cipher.
        data.AdvancedProcessBlocks(o, tw, o, length, CryptoPP::BlockTransformation::BT_AllowParallel);
        done += length;
    }
    WipeSecret(tweaks, sizeof tweaks);
    WipeSecret(t, sizeof t);
    return true;
}

} // namespace

bool AesXts::Decrypt(quint8 *out, const quint8 *in, quint64 bytes, quint64 tweak)
{
    if (!m_modes || !out || !in)
        return false;
    return RunXts(m_modes->tweakCipher, m_modes->dataDecryption, out, in, bytes, tweak);
}

bool AesXts::Encrypt(quint8 *out, const quint8 *in, quint64 bytes, quint64 tweak)
{
    if (!m_modes || !out || !in)
        return false;
    return RunXts(m_modes->tweakCipher, m_modes->dataEncryption, out, in, bytes, tweak);
}

bool AesXts::DecryptUnits(quint8 *buffer, quint64 units, quint64 firstTweak)
{
    if (!m_modes || !buffer)
        return false;
    // Runs of eight units (4 KiB, which stays in the first-level cache with
    // its tweaks): the run's first tweaks through the tweak cipher in one
    // call, every block's tweak into a table, then all the run's blocks
    // through the data cipher in one long call with the table XORed into
    // its input (AES-NI keeps four blocks in flight only when the call may
    // run them side by side). The table is XORed into the output in the
    // same pass that works out the next run's table and draws the next
    // run's bytes into the cache; two tables take turns.
    constexpr size_t kUnitsAtOnce = 8;
    constexpr auto kParallel = CryptoPP::BlockTransformation::BT_AllowParallel;
    alignas(16) quint64 starts[kUnitsAtOnce * 2];
    alignas(16) quint64 tables[2][kUnitsAtOnce * kBlocksPerUnit * 2];
    auto encryptStarts = [&](quint64 first, size_t count) {
        for (size_t u = 0; u < count; ++u) {
            starts[2 * u] = qToLittleEndian(firstTweak + first + u);
            starts[2 * u + 1] = 0;
        }
        auto *startBytes = reinterpret_cast<quint8 *>(starts);
        m_modes->tweakCipher.AdvancedProcessBlocks(startBytes, nullptr, startBytes, count * 16, kParallel);
    };

    size_t count = size_t(qMin<quint64>(units, kUnitsAtOnce));
    if (count) {
        encryptStarts(0, count);
        FillTweaks(tables[0], starts, 0, count);
    }
    int current = 0;
    for (quint64 done = 0; done < units;) {
        quint8 *run = buffer + done * kApfsCryptoUnitBytes;
        const size_t length = count * kApfsCryptoUnitBytes;
        quint64 *table = tables[current];
        m_modes->dataDecryption.AdvancedProcessBlocks(run, reinterpret_cast<const quint8 *>(table), run, length,
                                                      kParallel | CryptoPP::BlockTransformation::BT_XorInput);
        const quint64 nextDone = done + count;
        const size_t nextCount = size_t(qMin<quint64>(units - nextDone, kUnitsAtOnce));
        size_t finished = 0;
        if (nextCount) {
            quint64 *nextTable = tables[current ^ 1];
            encryptStarts(nextDone, nextCount);
            finished = FinishAndPrepare(run, table, count, nextTable, starts, run + length, nextCount);
            FillTweaks(nextTable, starts, finished, nextCount);
        }
        XorInto(run, table, finished * kApfsCryptoUnitBytes, length);
        done = nextDone;
        count = nextCount;
        current ^= 1;
    }
    WipeSecret(starts, sizeof starts);
    WipeSecret(tables, sizeof tables);
    return true;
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
