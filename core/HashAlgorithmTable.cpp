#include "core/HashAlgorithmTable.h"

#include "core/FileHashing.h"

const std::array<HashAlgorithmRow, kHashAlgorithmCount> &HashAlgorithmRows()
{
    static const std::array<HashAlgorithmRow, kHashAlgorithmCount> rows{{
        {HashMd4, "MD4", "MD4"},
        {HashMd5, "MD5", "MD5"},
        {HashSha1, "SHA1", "SHA1"},
        {HashSha224, "SHA224", "SHA224"},
        {HashSha256, "SHA256", "SHA256"},
        {HashSha384, "SHA384", "SHA384"},
        {HashSha512, "SHA512", "SHA512"},
        {HashSha3_224, "SHA3_224", "SHA3_224"},
        {HashSha3_384, "SHA3_384", "SHA3_384"},
        {HashSha3_256, "SHA3_256", "SHA3_256"},
        {HashSha3_512, "SHA3_512", "SHA3_512"},
        {HashKeccak224, "Keccak_224", "KECCAK_224"},
        {HashKeccak384, "Keccak_384", "KECCAK_384"},
        {HashKeccak256, "Keccak_256", "KECCAK_256"},
        {HashKeccak512, "Keccak_512", "KECCAK_512"},
    }};
    return rows;
}

int HashFlagIndex(int code)
{
    const auto &rows = HashAlgorithmRows();
    for (int i = 0; i < kHashAlgorithmCount; ++i) {
        if (rows[size_t(i)].code == code)
            return i;
    }
    return -1;
}

QString HashDisplayName(int code)
{
    const int i = HashFlagIndex(code);
    return i < 0 ? QString() : QString::fromLatin1(HashAlgorithmRows()[size_t(i)].displayName);
}

QString HashSettingsKey(int code)
{
    const int i = HashFlagIndex(code);
    return i < 0 ? QString() : QString::fromLatin1(HashAlgorithmRows()[size_t(i)].settingsKey);
}

QList<quint8> HashCodesOfFlags(const HashAlgorithmFlags &flags)
{
    QList<quint8> codes;
    for (int i = 0; i < kHashAlgorithmCount; ++i) {
        if (flags[size_t(i)] == 1)
            codes << HashAlgorithmRows()[size_t(i)].code;
    }
    return codes;
}
