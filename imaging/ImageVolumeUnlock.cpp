#include "imaging/ImageVolumeUnlock.h"

#include "core/GlobalApp.h"
#include "core/window/WindowHelpers.h"
#include "disk/BitLockerUnlock.h"
#include "disk/BitLockerVolume.h"
#include "disk/DriveRecords.h"
#include "disk/SectorEngines.h"
#include "platform/RawDevice.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/main/MainWindow.h"
#include "ui/setup/BitlockerDlg.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>
#include <limits>
#include <vector>

namespace {

QRect DialogArea(const QWidget *parent)
{
    if (gApp.MainWnd)
        return static_cast<QWidget *>(gApp.MainWnd)->geometry();
    return parent ? parent->geometry() : QRect();
}

// What the user gave in the unlock dialog.
struct Credentials
{
    enum class Answer { Go, GaveUp };
    Answer answer = Answer::Go;
    BitLockerSecret kind = BitLockerSecret::None;
    QString text; // the password or the key file's path
};

Credentials AskCredentials(QWidget *parent)
{
    Credentials given;
    BitlockerDlg dialog(gApp.GetCurrentPageId(), parent);
    CenterWidgetOnRect(&dialog, DialogArea(parent));
    const int result = dialog.exec();
    const bool accepted = result == QDialog::Accepted;
    if (accepted && !dialog.OkButton->isChecked() && dialog.CancelButton->isChecked()) {
        given.answer = Credentials::Answer::GaveUp;
        return given;
    }
    // A dialog closed some other way goes on without credentials: the key
    // derivation then fails and says so.
    if (!accepted || !dialog.OkButton->isChecked())
        return given;
    if (dialog.PasswordRadioButton->isChecked()) {
        given.text = dialog.PasswordLineEdit->text();
        given.kind = IsRecoveryPassword(given.text) ? BitLockerSecret::RecoveryPassword : BitLockerSecret::Password;
    } else if (dialog.StartupKeyRadioButton->isChecked()) {
        given.text = dialog.StartUpKeyPathLineEdit->text();
        given.kind = BitLockerSecret::StartupKeyFile;
    }
    dialog.PasswordLineEdit->clear();
    if (given.kind != BitLockerSecret::None && given.text.isEmpty())
        given.answer = Credentials::Answer::GaveUp;
    return given;
}

bool ReadDecryptedBootSector(const VolumeRecord &volume, QByteArray &sector)
{
    const quint32 units = volume.SectorUnits ? volume.SectorUnits : 1;
    sector = QByteArray(int(units * 512), '\0');
    return ReadImageVolumeSectors(units, volume.StartSector, sector.data(), quint32(sector.size())) == 1;
}

} // namespace

int ReadImageVolumeSectors(quint32 units, qint64 firstSector, void *buffer, quint32 bytes)
{
    if (!buffer || firstSector < 0)
        return 0;
    const platform::RawDevice file = platform::RawDevice::Open(gApp.ImageFilePath);
    if (!file.IsOpen())
        return 0;
    const qint64 unitBytes = qint64(units ? units : 1) * 512;
    if (gApp.BitLockerMode) {
        const VolumeRecord *volume = gApp.SelectedDrive ? gApp.SelectedDrive->Volume() : nullptr;
        if (!volume || firstSector < volume->StartSector)
            return 0;
        const quint32 volumeUnits = volume->SectorUnits ? volume->SectorUnits : 1;
        const qint64 relative = firstSector - volume->StartSector;
        if (relative > std::numeric_limits<qint64>::max() / (qint64(volumeUnits) * 512))
            return 0;
        std::vector<char> scratch(bytes, 0);
        return Engines().BitLockerReadSectors(volumeUnits, scratch.data(), buffer, bytes,
                                              relative * volumeUnits * 512, 1, file)
                   ? 1
                   : 0;
    }
    if (firstSector > std::numeric_limits<qint64>::max() / unitBytes)
        return 0;
    return file.ReadAt(firstSector * unitBytes, buffer, bytes) == qint64(bytes) ? 1 : 0;
}

bool UnlockImageVolume(QWidget *parent, const char *context, const ImageBootSectorReader &readBootSector)
{
    const auto tr = [context](const char *text) { return QCoreApplication::translate(context, text); };
    Drive *drive = gApp.SelectedDrive;
    VolumeRecord *volume = drive ? drive->Volume() : nullptr;
    if (!volume)
        return false;
    const QRect area = DialogArea(parent);
    BitLockerUnlockEngine &engine = BitLockerEngine();
    gApp.DialogParent = gApp.MainWnd;
    if (!engine.Available()) {
        gApp.ShowSmallMessageDlg(MsgIconInformation, QString(), tr("Unlocking BitLocker volumes is not available yet."),
                                 1, area, parent);
        return false;
    }

    // Reads go through decryption only once the volume is unlocked.
    gApp.BitLockerMode = 0;
    ProgressDlg wait(gApp.GetCurrentPageId(), parent);
    wait.setObjectName(QStringLiteral("UnlockProgress"));
    CenterWidgetOnRect(&wait, area);
    wait.progressBar->reset();
    wait.progressBar->setMaximum(5);
    wait.InfoLabel->setText(tr("Validating encrypted drive. Please wait..."));
    wait.TitleTextLabel()->setText(tr("Recover Data"));
    wait.StartBusyAnimation();
    wait.show();

    BitLockerVolumeContext local;
    std::memset(&local, 0, sizeof local);
    std::memset(volume->BitLockerContext, 0, sizeof volume->BitLockerContext);
    if (drive->Kind == DriveKindVolumeImage)
        volume->StartSector = 0;
    platform::RawDevice image = platform::RawDevice::Open(gApp.ImageFilePath);
    QByteArray secret;
    QByteArray keyFileData;

    enum class Exit { Unlocked, Failed, GaveUp };
    const auto finish = [&](Exit exit) {
        image.Close();
        WipeBytes(secret);
        WipeBytes(keyFileData);
        wait.StopBusyAnimation();
        wait.hide();
        if (exit == Exit::Unlocked)
            return true;
        engine.FreeMetadata(local);
        std::memset(&local, 0, sizeof local);
        std::memset(volume->BitLockerContext, 0, sizeof volume->BitLockerContext);
        gApp.BitLockerMode = 0;
        if (exit == Exit::Failed)
            gApp.ShowMediumMessageDlg(MsgIconInformation, tr("Failed Scan"), tr("Failed to scan encrypted drive."),
                                      tr("Failed to validate the structure of BitLocker encrypted drive. Either the "
                                         "drive structure is corrupted or the password is invalid."),
                                      area, parent);
        return false;
    };

    if (!engine.OpenVolume(image, local))
        return finish(Exit::Failed);
    wait.progressBar->setValue(1);
    bool clearKey = false;
    if (!engine.ReadMetadata(image, local, QByteArray(), &clearKey))
        return finish(Exit::Failed);

    BitLockerSecret kind = BitLockerSecret::None;
    if (!clearKey) {
        Credentials given = AskCredentials(parent);
        kind = given.kind;
        if (given.answer == Credentials::Answer::GaveUp) {
            WipeText(given.text);
            return finish(Exit::GaveUp);
        }
        if (kind == BitLockerSecret::StartupKeyFile) {
            engine.FreeMetadata(local);
            std::memset(&local, 0, sizeof local);
            QFile keyFile(given.text);
            if (keyFile.open(QIODevice::ReadOnly) && !engine.ReadKeyFile(image, local, keyFile, keyFileData))
                return finish(Exit::Failed);
            keyFile.close();
            bool unused = false;
            if (!engine.OpenVolume(image, local) || !engine.ReadMetadata(image, local, keyFileData, &unused))
                return finish(Exit::Failed);
        } else if (kind != BitLockerSecret::None) {
            secret = given.text.toUtf8();
        }
        WipeText(given.text);
    }

    wait.progressBar->setValue(2);
    // A clear key unlocks with the empty password.
    const bool password = clearKey || kind == BitLockerSecret::Password;
    const bool recovery = !clearKey && kind == BitLockerSecret::RecoveryPassword;
    if (!engine.GetFvek(local, password ? &secret : nullptr, recovery ? &secret : nullptr))
        return finish(Exit::Failed);
    wait.progressBar->setValue(3);
    QByteArray boot;
    if (!engine.VerifyKey(image, local, boot))
        return finish(Exit::Failed);
    wait.progressBar->setValue(4);

    const qint64 sectorBytes = qint64(local.SectorSize ? local.SectorSize : 512);
    const qint64 recordBytes = qint64(volume->SectorUnits ? volume->SectorUnits : 1) * 512 * volume->SectorCount;
    if (local.EncryptedSize == local.VolumeSize + sectorBytes && local.EncryptedSize <= recordBytes)
        local.VolumeSize = local.EncryptedSize;
    std::memcpy(volume->BitLockerContext, &local, sizeof local);
    image.Close();

    gApp.BitLockerMode = 1;
    QByteArray sector;
    const bool read = readBootSector ? readBootSector(*volume, sector) : ReadDecryptedBootSector(*volume, sector);
    wait.progressBar->setValue(5);
    NameBitLockerFileSystem(*drive, read ? sector : boot);
    WipeBytes(sector);
    WipeBytes(boot);
    return finish(Exit::Unlocked);
}
