// BitLocker volumes of tests/fixtures/make_bitlocker_volumes.sh unlocked and
// read through the sector dispatcher in BitLocker mode: the whole volume
// equals the plain volume the generator encrypted and what bdemount gives
// back; bdeinfo unlocks where we unlock and refuses where we refuse; the
// ciphers against the IEEE 1619 vectors and Crypto++'s own modes; damaged
// headers and metadata give a sentence, never a crash.
#include "BitLockerImage.h"
#include "FixtureRun.h"
#include "saving/ThreadForSavingScanInfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <crypto++/aes.h>
#include <crypto++/ccm.h>
#include <crypto++/filters.h>

namespace {

// The generator's volumes open with this text, so it has to stay equal to the password the script
// encrypts with. A change on one side alone makes the unlocking tests fail.
const char kPassword[] = "Fixture-Passw0rd";
// Eight blocks of six digits. Each block is a multiple of 11 whose quotient fits 16 bits: 111111
// is 11 * 10101, 666666 is 11 * 60606, and 077077 is 11 * 7007, its leading zero kept. Replacement
// blocks have to keep both rules, or the text is refused before any key is tried.
const char kRecovery[] = "111111-222222-333333-444444-555555-666666-077077-088088";

// Two digits make one byte, so "e90000" gives three bytes. QByteArray::fromHex skips characters
// that are not hex digits instead of failing, so a slip in a literal shortens the result without a
// message.
QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(text);
}

} // namespace

// Qt Test calls the private slots in the order they are declared, and a slot with a _data partner
// once per row. The tests share the images in m_dir, so a test may read them but has to write its
// changes to a file of its own, as damagedVolumes does.
class TstBitLockerVolume : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString Path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    // Runs before the other slots. A skip or a failure here stops them all, which is wanted
    // because they open the images made here.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("bdeinfo")).isEmpty())
            QSKIP("bdeinfo (package libbde-utils) is needed as the oracle");
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_bitlocker_volumes.sh"), {m_dir.path()}, 120000, &error)) {
            // An error with the word "missing" is taken as a tool this machine lacks and skips the
            // tests; any other error is a real failure.
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    // Every road unlocks, and the whole volume reads as the plain one.
    void unlockAndRead_data()
    {
        // The column types have to match both the values streamed below and the QFETCH types,
        // hence the enum carried as int and cast back on use.
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("fileSystem");
        QTest::addColumn<bool>("oracle"); // bdeinfo reads the volume
        const int password = int(BitLockerSecret::Password);
        const int recovery = int(BitLockerSecret::RecoveryPassword);
        QTest::newRow("XTS-AES-128, password") << "xts128.img" << "ntfs.plain" << password << kPassword << "NTFS" << true;
        QTest::newRow("XTS-AES-128, recovery password")
            << "xts128.img" << "ntfs.plain" << recovery << kRecovery << "NTFS" << true;
        QTest::newRow("AES-CBC-128, password") << "cbc128.img" << "ntfs.plain" << password << kPassword << "NTFS" << true;
        // A volume with a clear key holds what is needed to open it, so a text that is not the
        // password must still unlock it.
        QTest::newRow("clear key, any text") << "clear.img" << "ntfs.plain" << password << "not the password" << "NTFS"
                                            << true;
        // The oracle is left out for this row; the comparison with the plain volume still covers
        // it.
        QTest::newRow("exFAT, password") << "exfat.img" << "exfat.plain" << password << kPassword << "exFAT" << false;
    }

    void unlockAndRead()
    {
        QFETCH(QString, image);
        QFETCH(QString, plain);
        QFETCH(int, kind);
        QFETCH(QString, secret);
        QFETCH(QString, fileSystem);
        QFETCH(bool, oracle);
        if (oracle) {
            const QString option = kind == int(BitLockerSecret::RecoveryPassword) ? "-r" : "-p";
            QString errors;
            // Output and error stream are searched together, so the test does not depend on which
            // of them bdeinfo writes its refusal to.
            const QString info = RunProgram(QStringLiteral("bdeinfo"), {option, secret, Path(image)}, nullptr, &errors);
            QVERIFY2(!(info + errors).contains(QLatin1String("Unable to unlock")), qPrintable(info + errors));
        }
        SelectedImage selected(Path(image));
        QString why;
        QVERIFY2(Unlock(selected, BitLockerSecret(kind), secret, &why), qPrintable(why));
        // The name has to be that of the file system inside the encryption, which shows that the
        // volume record was filled from decrypted sectors.
        QCOMPARE(selected.drive->Volume()->GetFsName(), fileSystem);
        bool allRead = false;
        const qint64 size = QFileInfo(Path(image)).size();
        // One piece covers the whole volume: from its start, size bytes must equal the plain file.
        // An empty text means no difference, and allRead is checked on its own so that an unread
        // stretch cannot pass as equal.
        const QString differs = DispatcherDiffers(size, {{Path(plain), size}}, &allRead);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        QVERIFY(allRead);
    }

    // bdemount's decrypted volume, byte for byte, where FUSE is there.
    void equalsBdemount()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("bdemount")).isEmpty() || !QFile::exists("/dev/fuse"))
            QSKIP("bdemount and /dev/fuse are needed");
        const QString mount = Path(QStringLiteral("mnt"));
        QDir().mkpath(mount);
        // Starts as a failure, so the test goes on only when a 0 was stored for a mount that
        // worked.
        int code = -1;
        RunProgram(QStringLiteral("bdemount"), {QStringLiteral("-p"), kPassword, Path(QStringLiteral("cbc128.img")), mount},
                   &code);
        if (code != 0)
            QSKIP("bdemount cannot mount here");
        // Made only after the mount worked, and run on every way out, including the early return
        // of a failed QVERIFY. It is declared before the selected image and so runs after that one
        // is destroyed. Without it the mount would stay in the temporary directory and hinder its
        // removal.
        const auto unmount = qScopeGuard([&] { RunProgram(QStringLiteral("umount"), {mount}); });
        SelectedImage selected(Path(QStringLiteral("cbc128.img")));
        QVERIFY(Unlock(selected, BitLockerSecret::Password, kPassword));
        bool allRead = false;
        const qint64 size = QFileInfo(Path(QStringLiteral("cbc128.img"))).size();
        const QString differs = DispatcherDiffers(size, {{mount + QStringLiteral("/bde1"), size}}, &allRead);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
    }

    // Secrets that do not unlock: refused by both, with a sentence, and
    // the volume record left as it was.
    void wrongSecrets_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<bool>("oracle");
        // Differs from the right password only in the case of its last letter.
        QTest::newRow("wrong password") << int(BitLockerSecret::Password) << "Fixture-Passw0rD" << true;
        // The last block is 11 * 9009 and so well formed. The text passes the checks on its form
        // and must fail on the key itself, which is why bdeinfo can be asked as well.
        QTest::newRow("wrong recovery password")
            << int(BitLockerSecret::RecoveryPassword) << "111111-222222-333333-444444-555555-666666-077077-099099" << true;
        // 111112 is 11 * 10101 + 1, so the first block leaves a remainder.
        QTest::newRow("block not divisible by 11")
            << int(BitLockerSecret::RecoveryPassword) << "111112-222222-333333-444444-555555-666666-077077-088088" << false;
        // 720896 is 11 * 65536: divisible, but the quotient is one more than 16 bits can hold. Cut
        // to 16 bits it would become 0, a different key.
        QTest::newRow("quotient of 65536") << int(BitLockerSecret::RecoveryPassword)
                                           << "720896-222222-333333-444444-555555-666666-077077-088088" << false;
        QTest::newRow("a key file that is no key file") << int(BitLockerSecret::StartupKeyFile) << "files/note.txt"
                                                        << false;
        QTest::newRow("no secret") << int(BitLockerSecret::None) << "" << false;
    }

    void wrongSecrets()
    {
        QFETCH(int, kind);
        QFETCH(QString, secret);
        QFETCH(bool, oracle);
        const QString image = Path(QStringLiteral("xts128.img"));
        if (oracle) {
            const QString option = kind == int(BitLockerSecret::RecoveryPassword) ? "-r" : "-p";
            QString errors;
            const QString info = RunProgram(QStringLiteral("bdeinfo"), {option, secret, image}, nullptr, &errors);
            QVERIFY2((info + errors).contains(QLatin1String("Unable to unlock volume.")), qPrintable(info + errors));
        }
        SelectedImage selected(image);
        QString why;
        // A key file is given as a path relative to the fixture directory, because the row is
        // built without it; passwords go through unchanged.
        const QString given = kind == int(BitLockerSecret::StartupKeyFile) ? Path(secret) : secret;
        QVERIFY(!Unlock(selected, BitLockerSecret(kind), given, &why));
        QVERIFY(!why.isEmpty());
        // Copies the 152 bytes of the context and expects all of them to be zero. A half-finished
        // unlock that had already stored key material would show here even though Unlock reported
        // failure.
        const QByteArray context(reinterpret_cast<const char *>(selected.drive->Volume()->BitLockerContext), 152);
        QCOMPARE(context, QByteArray(152, '\0'));
    }

    // Headers and metadata made unreadable: a sentence, no crash.
    void damagedVolumes_data()
    {
        // Offsets count from the start of the image. Those of 200 * 65536 and above lie in the
        // first metadata copy and are repeated in the other copies by the test.
        QTest::addColumn<int>("at");     // where the damage goes, -1: cut the file to 100 bytes
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("truncated header") << -1 << QByteArray();
        // Bytes 3 to 10 of a boot sector name its format; with the NTFS name there the volume no
        // longer presents itself as BitLocker.
        QTest::newRow("not BitLocker") << 3 << QByteArray("NTFS    ");
        QTest::newRow("unknown jump") << 0 << Hex("e90000");
        // Three 64-bit little-endian offsets, one for each metadata copy. Their highest byte is 1,
        // so each is 2^56, far behind the end of the image.
        QTest::newRow("metadata past the volume")
            << 176 << Hex("000000000000000100000000000000010000000000000001");
        QTest::newRow("metadata version 3") << 200 * 65536 + 10 << Hex("0300");
        QTest::newRow("metadata size 0xFFFFFFFF") << 200 * 65536 + 64 << Hex("ffffffff");
        // The first entry starts 112 bytes into the metadata. ff 7f is 0x7FFF in little-endian
        // order, so the entry claims 32767 bytes.
        QTest::newRow("entry past the area") << 200 * 65536 + 112 << Hex("ff7f");
        // A walk that steps on by the entry's size would stay on this entry forever, so size 0 has
        // to end it.
        QTest::newRow("entry of size 0") << 200 * 65536 + 112 << Hex("0000");
    }

    void damagedVolumes()
    {
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        QFile source(Path(QStringLiteral("xts128.img")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The damage is done to a copy in memory; xts128.img itself must stay whole for the other
        // tests.
        QByteArray image = source.readAll();
        // Damage in the metadata goes into all three copies (one intact
        // copy would unlock the volume).
        const int copyStep = 100 * 65536;
        // With a step of 6553600 bytes, 2 * copyStep is 13107200, just where the first metadata
        // copy starts. So offset 13107210 is also patched at 19660810 and 26214410, while header
        // offsets such as 3 or 176 are patched once.
        if (at < 0)
            image.truncate(100);
        else
            for (int copy = 0; copy < (at >= 2 * copyStep ? 3 : 1); ++copy)
                image.replace(at + copy * copyStep, bytes.size(), bytes);
        const QString damaged = Path(QStringLiteral("damaged.img"));
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(image);
        // Closed before the image is opened again, because QFile may still hold the last bytes in
        // its buffer.
        out.close();
        SelectedImage selected(damaged);
        QString why;
        // The password is the right one, so the refusal can come only from the damage.
        QVERIFY(!Unlock(selected, BitLockerSecret::Password, kPassword, &why));
        QVERIFY(!why.isEmpty());
    }

    // A saved scan of the volume unlocks it again with its password.
    void savedScanReopens()
    {
        SelectedImage selected(Path(QStringLiteral("xts128.img")));
        QVERIFY(ThreadForSavingScanInfo::BitLockerReopener);
        QVERIFY(ThreadForSavingScanInfo::BitLockerReopener(*selected.drive,
                                                           ThreadForSavingScanInfo::CredentialKind::UserPassword,
                                                           QString::fromLatin1(kPassword)));
        // Reads now have to take the BitLocker road. The name at byte 3 reads "NTFS    " only in
        // the decrypted sector, which proves that the reopener left usable keys behind.
        gApp.BitLockerMode = 1;
        QByteArray boot(512, '\0');
        QVERIFY(ReadWriteSectors(1, 0x80, 0, boot.data(), 512, nullptr, 0));
        QCOMPARE(boot.mid(3, 8), QByteArray("NTFS    "));
        // The same drive again, already unlocked: a wrong password must be refused even then, not
        // answered from the earlier success.
        QVERIFY(!ThreadForSavingScanInfo::BitLockerReopener(*selected.drive,
                                                            ThreadForSavingScanInfo::CredentialKind::UserPassword,
                                                            QStringLiteral("wrong")));
    }

    // The ciphers: IEEE 1619 XTS vectors 1, 4 and 15 (ciphertext stealing),
    // and AES-CCM against Crypto++'s own mode, a changed tag refused.
    void xtsVectors_data()
    {
        QTest::addColumn<QByteArray>("key1");
        QTest::addColumn<QByteArray>("key2");
        QTest::addColumn<QByteArray>("tweak");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<QByteArray>("cipher");
        const QByteArray zero16(16, '\0');
        QTest::newRow("vector 1") << zero16 << zero16 << zero16 << QByteArray(32, '\0')
                                  << Hex("917cf69ebd68b2ec9b9fe9a3eadda692cd43d2f59598ed858c02c2652fbf922e");
        // The two keys differ, so this row fails if they are handed over in the wrong order.
        QTest::newRow("vector 2") << Hex("11111111111111111111111111111111") << Hex("22222222222222222222222222222222")
                                  << Hex("33333333330000000000000000000000")
                                  << Hex("4444444444444444444444444444444444444444444444444444444444444444")
                                  << Hex("c454185e6a16936e39334038acef838bfb186fff7480adc4289382ecd6d394f0");
        // 17 bytes are one full AES block and one byte over, the shortest kind of tail that needs
        // ciphertext stealing. The tweak is the data unit number 0x123456789a with its lowest byte
        // first.
        QTest::newRow("vector 15, 17 bytes") << Hex("fffefdfcfbfaf9f8f7f6f5f4f3f2f1f0")
                                             << Hex("bfbebdbcbbbab9b8b7b6b5b4b3b2b1b0")
                                             << Hex("9a785634120000000000000000000000")
                                             << Hex("000102030405060708090a0b0c0d0e0f10")
                                             << Hex("6c1625db4671522d3d7599601de7ca09ed");
    }

    void xtsVectors()
    {
        QFETCH(QByteArray, key1);
        QFETCH(QByteArray, key2);
        QFETCH(QByteArray, tweak);
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, cipher);
        QByteArray out(cipher.size(), '\0');
        // The key for the tweak comes before the key for the data, the reverse of the vector's
        // key1 and key2. XTS keeps the length, so out is as long as cipher.
        BitLockerXtsDecrypt(reinterpret_cast<const quint8 *>(tweak.constData()),
                            reinterpret_cast<const quint8 *>(cipher.constData()), quint32(cipher.size()),
                            reinterpret_cast<quint8 *>(out.data()), key2, key1);
        QCOMPARE(out.toHex(), plain.toHex());
    }

    void ccmAgainstCryptoPP()
    {
        const QByteArray key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
        const QByteArray nonce = Hex("a0a1a2a3a4a5a6a7a8a9aaab");
        const QByteArray plain = QByteArray("a key datum of some forty-four bytes, padded").left(44);
        CryptoPP::CCM<CryptoPP::AES, 16>::Encryption enc;
        enc.SetKeyWithIV(reinterpret_cast<const quint8 *>(key.constData()), size_t(key.size()),
                         reinterpret_cast<const quint8 *>(nonce.constData()), size_t(nonce.size()));
        // CCM works the message length into its first block, so the length has to be known before
        // any data is fed in.
        enc.SpecifyDataLengths(0, size_t(plain.size()), 0);
        std::string sealed;
        // With true the source pumps everything through in its constructor, so sealed is complete
        // after this statement. The source owns the filter and the sink and deletes them; enc is
        // only referred to.
        CryptoPP::StringSource(reinterpret_cast<const quint8 *>(plain.constData()), size_t(plain.size()), true,
                               new CryptoPP::AuthenticatedEncryptionFilter(enc, new CryptoPP::StringSink(sealed)));
        // Stored as the tag, then the ciphertext.
        const QByteArray stored = QByteArray::fromStdString(sealed.substr(sealed.size() - 16))
                                  + QByteArray::fromStdString(sealed.substr(0, sealed.size() - 16));
        // 44 bytes of plaintext give 60 stored bytes, the tag in 0 to 15 and the ciphertext in 16
        // to 59. The result keeps that layout, so the plaintext is found from byte 16 on.
        const QByteArray opened = BitLockerCcmDecrypt(key, nonce, stored);
        QCOMPARE(opened.mid(16), plain);
        QByteArray tampered = stored;
        // Byte 20 is the fifth byte of the ciphertext. One flipped bit there no longer fits the
        // tag, and the result must be empty rather than wrong plaintext.
        tampered[20] = char(tampered[20] ^ 1);
        QVERIFY(BitLockerCcmDecrypt(key, nonce, tampered).isEmpty());
    }

    // The derivations: the recovery key's blocks, the password as UTF-16.
    void keyDerivations()
    {
        QCOMPARE(BitLockerRecoveryHash(kRecovery).size(), 32);
        // Two blocks in place of eight, and below a letter among the digits: both give an empty
        // hash, which callers can tell from the 32 bytes of a good one.
        QVERIFY(BitLockerRecoveryHash("111111-222222").isEmpty());
        QVERIFY(BitLockerRecoveryHash("11111a-222222-333333-444444-555555-666666-077077-088088").isEmpty());
        // A password beyond Latin-1 hashes its UTF-16 code units.
        const QString text = QStringLiteral("Пароль-密码");
        // Low byte first for each code unit: the first letter, U+041F, becomes 1F 04. No byte
        // order mark and no closing zero are hashed.
        QByteArray utf16;
        for (const QChar ch : text)
            utf16 += char(ch.unicode() & 0xFF), utf16 += char(ch.unicode() >> 8);
        const QByteArray once = QCryptographicHash::hash(utf16, QCryptographicHash::Sha256);
        // The function takes UTF-8 and has to convert it itself; the expected value is SHA-256
        // applied twice to the UTF-16 bytes.
        QCOMPARE(BitLockerPasswordHash(text.toUtf8()), QCryptographicHash::hash(once, QCryptographicHash::Sha256));
    }
};

QTEST_GUILESS_MAIN(TstBitLockerVolume)
#include "tst_bitlocker_volume.moc"
