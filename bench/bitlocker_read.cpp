// Decryption throughput of a BitLocker volume read through the sector
// dispatcher in BitLocker mode beside dislocker decrypting the same volume
// into a file: a 1 GiB XTS-AES-128 volume of an NTFS image full of
// pseudo-random data, made by tests/fixtures/make_bitlocker.py, read in
// 64 KiB requests. dislocker runs first once so both read from the page
// cache; its output goes to the same folder. The dispatcher must reach
// dislocker's rate (1.0); both decrypted volumes must be equal.
//
// Usage: bitlocker_read [MiB] [folder] [method]   (default 1024 MiB in $TMPDIR
// or /tmp, method 8004; 8000 is AES-CBC-128 with the Elephant diffuser)
#include "BenchTiming.h"
#include "RandomImage.h"

#include "core/GlobalApp.h"
#include "disk/BitLockerVolume.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "platform/RawDevice.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// The read loops step by this size and ask for a full request each time, so they count on a volume
// size that is a multiple of 64 KiB.
constexpr quint32 kRequest = 64 * 1024;

// True only when the tool started, ended normally and returned 0; a missing program makes
// waitForFinished fail. Its error output goes to the console, and closing its input keeps a tool
// that asks for something from waiting for ever.
bool Run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    p.closeWriteChannel();
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Reads the file through the hash in pieces, so a large image is not held in memory. A file that
// can't be read gives an empty array, which equals no real digest.
QByteArray Sha256Of(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && hash.addData(&f) ? hash.result().toHex() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 1024;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    const QString method = argc > 3 ? QString::fromLatin1(argv[3]) : QStringLiteral("8004");
    // Text that is not a number reads as 0 and ends here too.
    if (mib < 64) {
        std::fprintf(stderr, "usage: bitlocker_read [MiB >= 64] [folder]\n");
        return 2;
    }
    // Removes itself and the images in it when main returns, on the error paths as well. The
    // folder needs room for three images: plain, encrypted and decrypted by dislocker.
    QTemporaryDir dir(QDir(folder).filePath(QStringLiteral("bitlocker_read-XXXXXX")));
    const QString plain = dir.filePath(QStringLiteral("plain.img"));
    const QString volume = dir.filePath(QStringLiteral("volume.img"));
    const QString theirs = dir.filePath(QStringLiteral("dislocker.img"));
    const QString generator = QStringLiteral(SX_SOURCE_DIR "/tests/fixtures/make_bitlocker.py");
    // The order matters: the random bytes are written first, then the quick format lays NTFS over
    // them without clearing the rest, and the generator encrypts the result. The first failing
    // step stops the chain.
    if (!dir.isValid() || !MakeRandomImage(plain, mib) || !Run(QStringLiteral("mkntfs"), {"-F", "-Q", "-q", plain})
        || !Run(QStringLiteral("python3"), {generator, plain, volume, method})) {
        std::fprintf(stderr, "bitlocker_read: cannot make the volume (mkntfs, python3-cryptography)\n");
        return 1;
    }
    // The password here must be the one given to UnlockBitLockerVolume below, as both open the
    // same volume.
    const QStringList dislocker{QStringLiteral("-F1"), QStringLiteral("-V"), volume,
                                QStringLiteral("-uFixture-Passw0rd"), QStringLiteral("--"), theirs};
    bool theyRead = true;
    const double peer = TimeBest(
        [&] {
            QFile::remove(theirs);
            // Run stands before the && so that dislocker works in every round even after a
            // failure, while one failed round still leaves theyRead false. The output of the last
            // round stays for the final comparison.
            theyRead = Run(QStringLiteral("dislocker-file"), dislocker) && theyRead;
        },
        3);
    if (!theyRead) {
        std::fprintf(stderr, "bitlocker_read: dislocker-file failed (package dislocker)\n");
        return 1;
    }

    Drive *drive = NewDrive(DriveKindVolumeImage);
    drive->SetImagePath(volume);
    drive->Volume()->SectorUnits = 1;
    gApp.SelectedDrive = drive;
    {
        // This handle serves the unlocking only and ends with the block; the reads below use their
        // own.
        const platform::RawDevice device = platform::RawDevice::Open(volume);
        QString why;
        if (!UnlockBitLockerVolume(*drive, device, BitLockerSecret::Password, QStringLiteral("Fixture-Passw0rd"), &why)) {
            std::fprintf(stderr, "bitlocker_read: %s\n", qPrintable(why));
            return 1;
        }
    }
    gApp.SelectedDrive = drive;
    // These settings are global state that the reads below depend on. They are set once the volume
    // is unlocked and cleared again before the drive is freed.
    gApp.BitLockerMode = 1;
    gApp.ImageFileMode = 1;
    gApp.ImageFilePath = volume;
    const qint64 bytes = QFileInfo(volume).size();
    const platform::RawDevice held = platform::RawDevice::Open(volume);
    QByteArray buffer(int(kRequest), '\0');
    bool allRead = true;
    const double ours = TimeBest(
        [&] {
            // Positions are in 512-byte sectors, so each request moves on by 128. The call stands
            // before allRead, so a failed read doesn't skip the remaining ones and shorten the
            // measured time.
            for (qint64 at = 0; at < bytes; at += kRequest)
                allRead = ReadWriteSectors(1, 0x80, at / 512, buffer.data(), kRequest, &held, 0) && allRead;
        },
        3);
    // A separate pass does the hashing, which keeps the cost of SHA-256 out of the measured rate.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 at = 0; at < bytes; at += kRequest) {
        allRead = ReadWriteSectors(1, 0x80, at / 512, buffer.data(), kRequest, &held, 0) && allRead;
        hash.addData(buffer);
    }
    const bool same = allRead && hash.result().toHex() == Sha256Of(theirs);
    const double mibs = double(bytes) / (1024.0 * 1024.0);
    std::printf("volume %lld MiB, method %s, 64 KiB requests\n", static_cast<long long>(mib), qPrintable(method));
    // Both times cover the same volume, so the ratio of rates is peer time over own time: 2.0 s
    // against 1.6 s gives 1.25. It is only printed; the exit code depends on the bytes being
    // equal.
    std::printf("dispatcher %.0f MiB/s, dislocker-file %.0f MiB/s, ratio %.2f (target >= 1.0), bytes %s\n",
                mibs / ours, mibs / peer, peer / ours, same ? "equal" : "DIFFERENT");
    gApp.BitLockerMode = 0;
    gApp.ImageFileMode = 0;
    // Cleared before FreeDrive so that gApp doesn't keep a pointer to a freed drive.
    gApp.SelectedDrive = nullptr;
    FreeDrive(drive);
    return same ? 0 : 1;
}
