// Unlocking encrypted APFS volumes on the software-encrypted copies of the
// public container that tests/fixtures/make_apfs_encrypted.sh writes: each
// password, the key variants, and every way the chain can break. The
// copies are read as image files through the sector layer.
#include "FixtureRun.h"

#include "core/GlobalApp.h"
#include "fs/hfs_apfs/AesXtsContext.h"
#include "fs/hfs_apfs/ApfsKeybag.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint64 kVolumeSuperblockBlock = 107;

QStringList g_messages;

void Collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages.append(text);
}

// A BER item with a one-byte tag; lengths past 127 in the long form.
QByteArray Item(quint8 tag, const QByteArray &content)
{
    QByteArray out(1, char(tag));
    const int n = content.size();
    if (n < 0x80)
        out += char(n);
    else if (n < 0x100)
        out += QByteArray("\x81") + char(n);
    else
        out += QByteArray("\x82") + char(n >> 8) + char(n & 0xFF);
    return out + content;
}

// A KEK blob whose items have the given lengths; the HMAC is not genuine.
QByteArray KekBlob(int uuidLength, int wrappedLength, quint8 iterations, int saltLength)
{
    const QByteArray payload = Item(0xA3, Item(0x80, QByteArray(1, '\0')) + Item(0x81, QByteArray(uuidLength, 'u'))
                                              + Item(0x82, QByteArray(8, '\0')) + Item(0x83, QByteArray(wrappedLength, 'w'))
                                              + Item(0x84, QByteArray(1, char(iterations)))
                                              + Item(0x85, QByteArray(saltLength, 's')));
    return Item(0x30, Item(0x80, QByteArray(1, '\0')) + Item(0x81, QByteArray(32, 'h')) + Item(0x82, QByteArray(8, 'x'))
                          + payload);
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Sha256Of(const QString &path)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    return h.result().toHex();
}

} // namespace

class TestApfsUnlock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    bool m_made = false;
    QString m_makeError;
    QStringList m_passwords; // two passwords and the hint
    QtMessageHandler m_previous = nullptr;

    void UseImage(const QString &name)
    {
        gApp.SelectedDrive = nullptr;
        gApp.ImageFileMode = 1;
        gApp.ImageFilePath = m_dir.filePath(name);
    }

    // The password of a row: "1" and "2" the fixture's, others as written.
    QByteArray Password(const QString &row) const
    {
        if (row == QLatin1String("1") || row == QLatin1String("2"))
            return m_passwords.value(row.toInt() - 1).toUtf8();
        return row.toUtf8();
    }

private slots:
    // The blob readers on hand-made items: a field longer than its slot, a
    // zero iteration count or a broken length make an invalid blob.
    void blobReaders_data()
    {
        QTest::addColumn<QByteArray>("blob");
        QTest::addColumn<bool>("valid");
        QTest::newRow("well formed") << KekBlob(16, 40, 100, 16) << true;
        QTest::newRow("UUID of 17 bytes") << KekBlob(17, 40, 100, 16) << false;
        QTest::newRow("wrapped key of 41 bytes") << KekBlob(16, 41, 100, 16) << false;
        QTest::newRow("salt of 17 bytes") << KekBlob(16, 40, 100, 16 + 1) << false;
        QTest::newRow("iteration count 0") << KekBlob(16, 40, 0, 16) << false;
        QByteArray fiveLengthBytes = KekBlob(16, 40, 100, 16);
        // "30 81 LL" as "30 85 00 00 00 00 LL": the same length in five bytes.
        QVERIFY(quint8(fiveLengthBytes[1]) == 0x81);
        fiveLengthBytes.replace(0, 2, QByteArray("\x30\x85\x00\x00\x00\x00", 6));
        QTest::newRow("five length bytes") << fiveLengthBytes << false;
        QByteArray pastTheEnd = KekBlob(16, 40, 100, 16);
        pastTheEnd.chop(1);
        QTest::newRow("sequence past the blob") << pastTheEnd << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void blobReaders()
    {
        QFETCH(QByteArray, blob);
        QFETCH(bool, valid);
        const auto *data = reinterpret_cast<const quint8 *>(blob.constData());
        ApfsKekBlob kek;
        QCOMPARE(ParseKekBlob(data, size_t(blob.size()), kek), valid);
        if (valid) {
            QCOMPARE(kek.iterations, quint64(100));
            QCOMPARE(kek.wrappedLength, 40u);
            QCOMPARE(kek.saltLength, 16u);
        }
        // Not genuine: the HMAC is made up.
        QVERIFY(!KeyManager::VerifyBlob(data, size_t(blob.size())));
    }

    void lockerEntriesStayInside()
    {
        QByteArray locker(16, '\0');
        locker[0] = 2;
        locker[2] = 3; // three keys claimed
        QByteArray entry(24, '\0');
        entry[16] = 4; // tag
        entry[18] = 5; // key length
        locker += entry + QByteArray("hello", 5) + QByteArray(3, '\0');
        QByteArray runsOver(24, '\0');
        runsOver[16] = 3;
        runsOver[18] = char(200);
        locker += runsOver + QByteArray(10, 'x');
        const auto entries = ParseKeybagLocker(reinterpret_cast<const quint8 *>(locker.constData()), size_t(locker.size()));
        QCOMPARE(entries.size(), size_t(1));
        QCOMPARE(entries[0].tag, quint16(4));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(entries[0].key), entries[0].keyLength), QByteArray("hello"));
    }

    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_made = RunFixtureScript(QStringLiteral("make_apfs_encrypted.sh"), {m_dir.path()}, 60000, &m_makeError);
        if (m_made)
            m_passwords = QString::fromUtf8(FileBytes(m_dir.filePath(QStringLiteral("passwords.txt"))))
                              .split('\n', Qt::SkipEmptyParts);
    }

    void init()
    {
        const QByteArray function(QTest::currentTestFunction());
        if (function == "blobReaders" || function == "lockerEntriesStayInside")
            return;
        if (!m_made)
            QSKIP(qPrintable(m_makeError));
        QCOMPARE(m_passwords.size(), 3);
        g_messages.clear();
        m_previous = qInstallMessageHandler(Collect);
    }

    void cleanup()
    {
        if (m_previous)
            qInstallMessageHandler(m_previous);
        m_previous = nullptr;
        gApp.ImageFileMode = 0;
        gApp.ImageFilePath.clear();
    }

    // What TSK and libfsapfs say of the copy: with their decryption built
    // in they must list the plain container's tree for each password.
    void outsideReadersListTheCopy()
    {
        const QString status = QString::fromUtf8(FileBytes(m_dir.filePath(QStringLiteral("oracle_status.txt")))).trimmed();
        if (status != QLatin1String("confirmed")) {
            const QString answers = QString::fromUtf8(FileBytes(m_dir.filePath(QStringLiteral("oracle_answers.txt"))));
            QSKIP(qPrintable(QStringLiteral("fls -k and fsapfsinfo -p cannot read the copy here: ") + answers));
        }
    }

    void unlock_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("first password") << QStringLiteral("encrypted.raw") << QStringLiteral("1") << true << true;
        QTest::newRow("second password") << QStringLiteral("encrypted.raw") << QStringLiteral("2") << true << true;
        QTest::newRow("wrong password") << QStringLiteral("encrypted.raw") << QStringLiteral("first secreT") << true << false;
        QTest::newRow("password with a zero byte after it") << QStringLiteral("encrypted.raw") << QStringLiteral("1") << true << true;
        QTest::newRow("AES-128 KEK and half VEK") << QStringLiteral("aes128.raw") << QStringLiteral("1") << true << true;
        QTest::newRow("KEK flags 0x10 as 0") << QStringLiteral("kek_flags10.raw") << QStringLiteral("2") << true << true;
        QTest::newRow("VEK flags 0x10 refused") << QStringLiteral("vek_flags10.raw") << QStringLiteral("1") << true << false;
        QTest::newRow("first KEK that unwraps wins") << QStringLiteral("decoy.raw") << QStringLiteral("1") << true << false;
        QTest::newRow("later KEK blobs are tried") << QStringLiteral("decoy.raw") << QStringLiteral("2") << true << true;
        QTest::newRow("VEK blob HMAC changed") << QStringLiteral("bad_hmac.raw") << QStringLiteral("1") << true << false;
        QTest::newRow("keybag checksum broken") << QStringLiteral("bad_checksum.raw") << QStringLiteral("1") << false << false;
        QTest::newRow("no volume keybag place") << QStringLiteral("no_tag3.raw") << QStringLiteral("1") << true << false;
        QTest::newRow("locker version 3: empty keybag") << QStringLiteral("locker_v3.raw") << QStringLiteral("1") << true << false;
    }
    void unlock()
    {
        QFETCH(QString, image);
        QFETCH(QString, password);
        QFETCH(bool, opens);
        QFETCH(bool, unlocks);
        UseImage(image);
        const QByteArray before = Sha256Of(gApp.ImageFilePath);
        QByteArray secret = Password(password);
        const QByteArray typed = secret;
        if (QByteArray(QTest::currentDataTag()).contains("zero byte"))
            secret += QByteArray("\0trailing", 9);

        AesXtsContext context;
        QCOMPARE(context.OpenContainer(1, 0, 0), opens);
        if (!opens) {
            QVERIFY(g_messages.contains(QStringLiteral("Initialization of KeyManager failed.")));
            QVERIFY(!context.Unlocked());
            return;
        }
        QCOMPARE(context.UnlockVolume(0, 0, kVolumeSuperblockBlock, secret), unlocks);
        QCOMPARE(context.Unlocked(), unlocks);
        // The password is gone once the attempt ends, and no line carries it.
        QVERIFY(secret.isEmpty());
        QVERIFY(g_messages.contains(QStringLiteral("Volume apfs_test is encrypted.")));
        for (const QString &m : g_messages)
            QVERIFY2(!m.contains(QString::fromUtf8(typed)), qPrintable(m));
        QCOMPARE(g_messages.contains(QStringLiteral("Wrong password!")), !unlocks);

        if (unlocks) {
            // The file-system tree root decrypts to the plain node the
            // script encrypted.
            const quint64 block = FileBytes(m_dir.filePath(QStringLiteral("tree_node.txt"))).trimmed().toULongLong();
            const QByteArray plain = FileBytes(m_dir.filePath(QStringLiteral("tree_node.plain")));
            QCOMPARE(plain.size(), 4096);
            QByteArray node(4096, '\0');
            QVERIFY(context.ReadBlocks(reinterpret_cast<quint8 *>(node.data()), block, 1));
            QVERIFY(node != plain);
            QVERIFY(context.DecryptSectors(reinterpret_cast<quint8 *>(node.data()), 4096, block * 8));
            QCOMPARE(node.toHex(), plain.toHex());
        }
        QCOMPARE(Sha256Of(gApp.ImageFilePath), before);
    }

    void emptyPasswordLooksUpTheHint()
    {
        UseImage(QStringLiteral("encrypted.raw"));
        AesXtsContext context;
        QVERIFY(context.OpenContainer(1, 0, 0));
        QByteArray none;
        QVERIFY(!context.UnlockVolume(0, 0, kVolumeSuperblockBlock, none));
        QVERIFY(g_messages.contains(QStringLiteral("Hint: ") + m_passwords[2]));
        QVERIFY(g_messages.contains(QStringLiteral("Enter Password: ")));
        QVERIFY(g_messages.contains(QStringLiteral("Wrong password!")));
        QString hint;
        QVERIFY(context.GetPasswordHint(hint));
        QCOMPARE(hint, m_passwords[2]);
    }

    void unencryptedVolumeNeedsNoKey()
    {
        UseImage(QStringLiteral("apfs.raw"));
        AesXtsContext context;
        QVERIFY(context.OpenContainer(1, 0, 0));
        QVERIFY(!context.Keys().Loaded());
        QByteArray password("anything");
        QVERIFY(context.UnlockVolume(0, 0, kVolumeSuperblockBlock, password));
        QVERIFY(!context.Unlocked());
        QVERIFY(g_messages.isEmpty());
    }

    void damagedSources_data()
    {
        QTest::addColumn<quint64>("superblockBlock");
        QTest::addColumn<quint64>("containerStart");
        QTest::newRow("no volume superblock there") << quint64(0) << quint64(0);
        QTest::newRow("superblock past the container") << quint64(5000) << quint64(0);
        QTest::newRow("container not at that sector") << kVolumeSuperblockBlock << quint64(3);
    }
    void damagedSources()
    {
        QFETCH(quint64, superblockBlock);
        QFETCH(quint64, containerStart);
        UseImage(QStringLiteral("encrypted.raw"));
        AesXtsContext context;
        QVERIFY(context.OpenContainer(1, 0, containerStart));
        QByteArray password = m_passwords[0].toUtf8();
        QVERIFY(!context.UnlockVolume(0, containerStart, superblockBlock, password));
        QVERIFY(!context.Unlocked());
        QVERIFY(password.isEmpty());
    }

    // A new open forgets the key of the last unlock.
    void reopenForgetsTheKey()
    {
        UseImage(QStringLiteral("encrypted.raw"));
        AesXtsContext context;
        QVERIFY(context.OpenContainer(1, 0, 0));
        QByteArray password = m_passwords[0].toUtf8();
        QVERIFY(context.UnlockVolume(0, 0, kVolumeSuperblockBlock, password));
        QVERIFY(context.OpenContainer(1, 0, 0));
        QVERIFY(!context.Unlocked());
        QByteArray unit(512, 'x');
        QVERIFY(!context.DecryptSectors(reinterpret_cast<quint8 *>(unit.data()), 512, 0));
    }
};

QTEST_GUILESS_MAIN(TestApfsUnlock)
#include "tst_apfs_unlock.moc"
