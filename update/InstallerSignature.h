// The installer's signature: 64 bytes of Ed25519 over the whole file,
// checked against a public key. The release key is built in; the private
// half never leaves the release process.
#pragma once

#include <QByteArray>
#include <QString>

namespace update {

// The built-in release key (32 bytes), read from the tree when the program
// is built.
QByteArray ReleasePublicKey();

enum class SignatureVerdict { Valid, Missing, Invalid };

// Checks `signaturePath` (exactly 64 bytes) over the bytes of `filePath`
// with `publicKey` (32 bytes). A missing or unreadable signature file is
// Missing; a wrong length, a key of the wrong length or a signature that
// does not match is Invalid.
SignatureVerdict VerifyInstallerSignature(const QString &filePath, const QString &signaturePath,
                                          const QByteArray &publicKey);

} // namespace update
