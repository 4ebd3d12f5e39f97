/*
 * Turns a byte string into a framed record and back. Encryption packs the payload if wanted,
 * computes the check value over the packed form, puts a random byte in front and chains the XOR
 * over everything after the two header bytes; decryption undoes these steps in reverse. The flags
 * byte records the choices made, so the reader needs the same key but not the same packing or
 * check settings. The string forms add UTF-8 inside and Base64 outside.
 */
#include "video_repair/engine/IndexCipher.h"

#include "core/ByteOrder.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QRandomGenerator>

namespace {

constexpr char kVersion = 3;
constexpr quint8 kFlagPacked = 0x01;
constexpr quint8 kFlagChecksum = 0x02;
constexpr quint8 kFlagDigest = 0x04;
constexpr int kDigestBytes = 20;

QByteArray Checksum(const QByteArray &data)
{
    const quint16 crc = qChecksum(data.constData(), uint(data.size()), Qt::ChecksumIso3309);
    QByteArray out(2, '\0');
    WriteBigEndian16(out.data(), crc);
    return out;
}

QByteArray Digest(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

} // namespace

IndexCipher::IndexCipher(quint64 key)
{
    SetKey(key);
}

// The low byte of the key comes first whatever the host's byte order: key 0x0102 gives 2, 1 and
// six zeros.
void IndexCipher::SetKey(quint64 key)
{
    m_key = key;
    for (int i = 0; i < 8; ++i)
        m_keyBytes[i] = quint8(key >> (8 * i));
}

QByteArray IndexCipher::EncryptBytes(const QByteArray &plain)
{
    quint8 flags = 0;
    QByteArray payload = plain;
    if (m_packing != CipherPacking::Never) {
        const QByteArray packed = qCompress(plain, 9);
        // qCompress adds a four-byte size and the zlib framing, so short text often grows;
        // Automatic then keeps it plain.
        if (m_packing == CipherPacking::Always || packed.size() < plain.size()) {
            payload = packed;
            flags |= kFlagPacked;
        }
    }
    QByteArray check;
    if (m_check == CipherCheck::Checksum) {
        flags |= kFlagChecksum;
        check = Checksum(payload);
    } else if (m_check == CipherCheck::Digest) {
        flags |= kFlagDigest;
        check = Digest(payload);
    }

    QByteArray out;
    out.reserve(3 + check.size() + payload.size());
    out.append(kVersion);
    out.append(char(flags));
    // As each cipher byte depends on the one before, this byte makes equal texts differ over their
    // whole length.
    out.append(char(QRandomGenerator::global()->bounded(256)));
    out.append(check);
    out.append(payload);
    quint8 last = 0;
    // Version and flags stay readable. With key bytes 1 and 2, plain 0x10, 0x20 become 0x11, 0x33.
    for (int p = 2; p < out.size(); ++p) {
        const quint8 c = quint8(out[p]) ^ m_keyBytes[(p - 2) % 8] ^ last;
        out[p] = char(c);
        last = c;
    }
    m_status = CipherStatus::Done;
    return out;
}

QByteArray IndexCipher::DecryptBytes(const QByteArray &cipher)
{
    if (cipher.size() < 3)
        return {};
    if (cipher.at(0) != kVersion) {
        qWarning("Invalid version or not a cyphertext.");
        m_status = CipherStatus::NotCipherText;
        return {};
    }
    const quint8 flags = quint8(cipher.at(1));
    QByteArray region = cipher.mid(2);
    quint8 last = 0;
    for (int p = 0; p < region.size(); ++p) {
        // The cipher byte is saved before it is overwritten, since the next position is chained to
        // it and not to the plain byte.
        const quint8 c = quint8(region[p]);
        region[p] = char(c ^ m_keyBytes[p % 8] ^ last);
        last = c;
    }
    region.remove(0, 1); // the random byte

    if (flags & kFlagChecksum) {
        if (region.size() < 2) {
            m_status = CipherStatus::CheckFailed;
            return {};
        }
        const QByteArray stored = region.left(2);
        region.remove(0, 2);
        // The check covers the payload as stored, still packed, so damage or a wrong key normally
        // shows before anything is unpacked.
        if (stored != Checksum(region)) {
            m_status = CipherStatus::CheckFailed;
            return {};
        }
    } else if (flags & kFlagDigest) {
        if (region.size() < kDigestBytes) {
            m_status = CipherStatus::CheckFailed;
            return {};
        }
        const QByteArray stored = region.left(kDigestBytes);
        region.remove(0, kDigestBytes);
        if (stored != Digest(region)) {
            m_status = CipherStatus::CheckFailed;
            return {};
        }
    }

    if (flags & kFlagPacked) {
        // qCompress form: the unpacked size, big-endian, then a zlib stream.
        // A declared size beyond a line's worth is refused before anything
        // is allocated for it.
        if (region.size() < 4) {
            m_status = CipherStatus::CheckFailed;
            return {};
        }
        const quint32 declared = ReadBigEndian32(region.constData());
        if (declared > kMaxUnpackedBytes) {
            m_status = CipherStatus::CheckFailed;
            return {};
        }
        region = qUncompress(region);
        // qUncompress returns an empty array for a broken stream, which this comparison catches
        // for a nonzero declared size.
        if (region.size() != int(declared)) {
            m_status = CipherStatus::CheckFailed;
            return {};
        }
    }
    m_status = CipherStatus::Done;
    return region;
}

QString IndexCipher::EncryptToString(const QString &text)
{
    return QString::fromLatin1(EncryptBytes(text.toUtf8()).toBase64());
}

QString IndexCipher::DecryptToString(const QString &text)
{
    return QString::fromUtf8(DecryptBytes(QByteArray::fromBase64(text.toLatin1())));
}
