// The cipher of the index file "logFile.txt". It obfuscates the work file so
// it is not read or edited as plain text by accident; it protects nothing.
// Each job draws its own random key and hands it to every writer and reader
// of that job; no key lives in the sources.
//
// Cipher text: byte 0 the version 3, byte 1 the flags (0x01 packed payload,
// 0x02 a 2-byte CRC precedes it, 0x04 a 20-byte SHA-1 digest precedes it),
// then the enciphered region: one random byte, the check value, the
// payload. Enciphering chains each byte with the previous cipher byte and
// key byte (position mod 8). The text form is standard Base64.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

enum class CipherPacking : quint8 { Automatic = 0, Always = 1, Never = 2 };
enum class CipherCheck : quint8 { None = 0, Checksum = 1, Digest = 2 };
enum class CipherStatus : quint8 { Done = 0, NotCipherText = 2, CheckFailed = 3 };

class IndexCipher
{
public:
    // A packed payload is unpacked only up to this declared size: index
    // lines are short, and the file is read back as input.
    static constexpr quint32 kMaxUnpackedBytes = 64 * 1024;

    explicit IndexCipher(quint64 key);
    void SetKey(quint64 key);
    void SetPacking(CipherPacking packing) { m_packing = packing; }
    void SetCheck(CipherCheck check) { m_check = check; }
    CipherStatus Status() const { return m_status; }

    QByteArray EncryptBytes(const QByteArray &plain);
    // Empty on any failure; Status() says which.
    QByteArray DecryptBytes(const QByteArray &cipher);
    QString EncryptToString(const QString &text);
    // Characters outside the Base64 alphabet are skipped. An empty result
    // means the line was no valid record.
    QString DecryptToString(const QString &text);

private:
    quint64 m_key = 0;
    quint8 m_keyBytes[8] = {};
    CipherPacking m_packing = CipherPacking::Automatic;
    CipherCheck m_check = CipherCheck::Checksum;
    CipherStatus m_status = CipherStatus::Done;
};
