/*
 * Checks a detached Ed25519 signature over a whole file with Crypto++ and supplies the built-in
 * public key. Lengths are checked before any raw pointer reaches the library, and each failure
 * becomes a verdict instead of an exception.
 */
#include "update/InstallerSignature.h"

#include "update/release_key.h"

#include <QFile>

#include <crypto++/xed25519.h>

#include <fstream>

namespace update {

QByteArray ReleasePublicKey()
{
    // The length is given explicitly, so a zero byte inside the key does not cut it short.
    return QByteArray(reinterpret_cast<const char *>(kReleasePublicKey), int(sizeof(kReleasePublicKey)));
}

SignatureVerdict VerifyInstallerSignature(const QString &filePath, const QString &signaturePath,
                                          const QByteArray &publicKey)
{
    QFile signatureFile(signaturePath);
    if (!signatureFile.open(QIODevice::ReadOnly))
        return SignatureVerdict::Missing;
    // One byte more than a signature is asked for: a longer file yields 65 bytes and fails the
    // length test.
    const QByteArray signature = signatureFile.read(CryptoPP::ed25519Verifier::SIGNATURE_LENGTH + 1);
    if (signature.size() != int(CryptoPP::ed25519Verifier::SIGNATURE_LENGTH)
        || publicKey.size() != int(CryptoPP::ed25519Verifier::PUBLIC_KEYLENGTH))
        return SignatureVerdict::Invalid;
    std::ifstream file(QFile::encodeName(filePath).toStdString(), std::ios::binary);
    if (!file)
        return SignatureVerdict::Invalid;
    try {
        // The verifier takes a bare pointer without a length, so the key's size must have been
        // checked by now.
        const CryptoPP::ed25519::Verifier verifier(reinterpret_cast<const CryptoPP::byte *>(publicKey.constData()));
        const bool valid = verifier.VerifyStream(file, reinterpret_cast<const CryptoPP::byte *>(signature.constData()),
                                                 size_t(signature.size()));
        // A read error could pass for the end of the file, so bad() is asked too. Reaching the end
        // normally does not set it.
        return valid && !file.bad() ? SignatureVerdict::Valid : SignatureVerdict::Invalid;
    } catch (const CryptoPP::Exception &) {
        return SignatureVerdict::Invalid;
    }
}

} // namespace update
