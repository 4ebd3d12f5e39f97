// The table of the forensic hash algorithms: for each HashAlgorithmCode its
// settings key (also the caption of its check box), the name the result
// views, exports and reports print, and its place in flag order, the order
// in which the chosen codes are listed everywhere.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>

constexpr int kHashAlgorithmCount = 15;

struct HashAlgorithmRow
{
    quint8 code;             // HashAlgorithmCode
    const char *settingsKey; // "MD4" ... "Keccak_512"
    const char *displayName; // "MD4" ... "KECCAK_512"
};

// The fifteen rows in flag order: MD4, MD5, SHA1, SHA224, SHA256, SHA384,
// SHA512, SHA3_224, SHA3_384, SHA3_256, SHA3_512, Keccak_224, Keccak_384,
// Keccak_256, Keccak_512 (codes 1 to 12, then 14, 13, 15).
const std::array<HashAlgorithmRow, kHashAlgorithmCount> &HashAlgorithmRows();

// "MD5", "SHA256", "SHA3_224", "KECCAK_256" ...; empty for other codes.
QString HashDisplayName(int code);
// "MD5", "SHA3_256", "Keccak_384" ...; empty for other codes.
QString HashSettingsKey(int code);
// The place (0 to 14) of a code in flag order; -1 for other codes.
int HashFlagIndex(int code);

// One flag per row of HashAlgorithmRows, 1 chosen.
using HashAlgorithmFlags = std::array<quint8, kHashAlgorithmCount>;
// The codes of the flags that are 1, in flag order.
QList<quint8> HashCodesOfFlags(const HashAlgorithmFlags &flags);

// What one scan or save hashes: the chosen codes and the hashing options as
// they stood when it started, so that a change of the settings reaches the
// next job only.
struct HashJobChoice
{
    QList<quint8> codes; // HashAlgorithmCodes in flag order
    quint8 duringScanning = 0;
    quint8 duringSaving = 0;
    quint8 ignoreSystemFiles = 0;
    bool taken = false; // set when a scan took it
};
