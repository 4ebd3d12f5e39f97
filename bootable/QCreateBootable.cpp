#include "bootable/QCreateBootable.h"

#include "bootable/BootableProgram.h"
#include "bootable/InfoDialogClass.h"
#include "bootable/InternetCheck.h"
#include "bootable/ScaledRect.h"
#include "bootable/ThreadDriveClone.h"
#include "bootable/WarningClass.h"
#include "ui/repair_kit/FormParts.h"
#include "core/window/WindowHelpers.h"
#include "platform/DeviceWatcher.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Create without a drive to write looks off as well as being off.
const QString kDisabledCreateStyle =
    QStringLiteral("QPushButton:disabled {border-image: none; background-color: #c9cdd3; color: #5f646b;}");

// The rows of the layout that differ by language, at scale 1.
struct DialogLayout
{
    int width;           // W: dialog, frame, title strip
    int labelWidth;      // "label"
    int statusY, statusWidth, statusHeight; // "label_2"
    int progressY;       // P
    int createX, createWidth;
    int cancelX;
};

DialogLayout LayoutFor(int language)
{
    switch (language) {
    case LanguageDE:
        return {560, 450, 96, 421, 35, 134, 210, 223, 445};
    case LanguageFR:
        return {550, 420, 95, 421, 36, 134, 205, 213, 428};
    case LanguageES:
        return {550, 410, 92, 421, 39, 135, 210, 213, 433};
    case LanguageIT:
    case LanguageJA:
    case LanguageCN:
        return {520, 390, 96, 421, 32, 132, 233, 165, 408};
    case LanguageKO:
    case LanguageDU:
    case LanguageBR:
    case LanguageHI:
        return {528, 390, 96, 421, 36, 134, 233, 165, 408};
    default:
        return {530, 420, 96, 430, 35, 130, 242, 145, 408};
    }
}

QString CloseButtonStyle(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    const bool set96 = folder == QLatin1String(":/images/");
    const QString normal = set96 ? QStringLiteral("img_CloseDis.png") : QStringLiteral("img_TitleClose.png");
    const QString hover = set96 ? QStringLiteral("img_ClosePress.png") : QStringLiteral("img_TitleCloseHover.png");
    const QString pressed = set96 ? QStringLiteral("img_Close.png") : QStringLiteral("img_TitleClosePressed.png");
    return QStringLiteral("QPushButton{border-image: url(%1%2)}QPushButton:hover { border-image: url(%1%3)}"
                          "QPushButton:disabled { border-image: url(%1%2)}QPushButton:pressed { border-image: url(%1%4)}")
        .arg(folder, normal, hover, pressed);
}

} // namespace

QCreateBootable::QCreateBootable(QWidget *parent, UsbDriveSource drives)
    : QDialog(parent), m_source(std::move(drives)), m_internetLimitMs(kInternetCheckLimitMs)
{
    setupUi(this);
    bootableforms::MakeTitleStrip(label_3);
    ComputeUiScale();
    BuildTitleBar();
    bootableforms::MakeFrameless(this);
    for (QWidget *widget : std::initializer_list<QWidget *>{label, DiskComboBox, label_2, progressBar,
                                                            CreateBootable, CancelButton})
        widget->setFont(bootableforms::TextFont());
    label_2->hide();
    progressBar->hide();
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    SetLanguageGeometry();
    ListUSBDrives();

    m_warning = std::make_unique<WarningClass>();
    m_info = std::make_unique<InfoDialogClass>();
    m_thread = std::make_unique<ThreadDriveClone>();
    platform::UsbWriterEnvironment disks;
    disks.sysRoot = m_source.sysRoot;
    m_thread->SetWriterEnvironment(disks);
    m_watcher = std::make_unique<platform::DeviceWatcher>();

    connect(m_thread.get(), &ThreadDriveClone::SetProgressValue, this, &QCreateBootable::OnSetProgressValue);
    connect(m_thread.get(), &ThreadDriveClone::ProcessComplete, this, &QCreateBootable::OnProcessComplete);
    connect(m_thread.get(), &ThreadDriveClone::PrintRunningProcess, this, &QCreateBootable::OnPrintRunningProcess);
    connect(m_thread.get(), &ThreadDriveClone::IncompleteFile, this, &QCreateBootable::IncompleteFileDownload);
    connect(m_thread.get(), &ThreadDriveClone::OnStopgGif, this, &QCreateBootable::OnStopgGifFile);
    connect(m_thread.get(), &QThread::finished, this, &QCreateBootable::OnRunFinished);

    connect(m_watcher.get(), &platform::DeviceWatcher::StorageChanged, this, &QCreateBootable::OnStorageChanged);
    connect(this, &QCreateBootable::DriveArrived, this, &QCreateBootable::USBConnected);
    connect(this, &QCreateBootable::DriveRemoved, this, &QCreateBootable::USBRemove);
    connect(m_warning->OkButton, &QPushButton::clicked, this, &QCreateBootable::OnProcessStart);
    connect(m_warning->CancelButton, &QPushButton::clicked, this, &QCreateBootable::OnProcessCancel);
    connect(CreateBootable, &QPushButton::clicked, this, &QCreateBootable::CreateBootableStart);
    connect(m_info->RecreateButton, &QPushButton::clicked, this, &QCreateBootable::OnProcessStart);
    connect(m_info->CancelButton, &QPushButton::clicked, this, &QCreateBootable::OnCancel);
    connect(CancelButton, &QPushButton::clicked, this, &QCreateBootable::OnCancel);
    connect(m_closeButton, &QPushButton::clicked, this, &QCreateBootable::OnCancel);
    ApplyStyles();
}

QCreateBootable::~QCreateBootable() = default;

void QCreateBootable::BuildTitleBar()
{
    m_titleLabel = new QLabel(tr("Create Recovery Drive"), label_3);
    m_titleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(formparts::FormFont("Segoe UI SemiBold", 10));
    m_closeButton = new QPushButton(label_3);
    m_closeButton->setObjectName(QStringLiteral("TitleCloseButton"));
    m_closeButton->setFlat(true);
    m_closeButton->setToolTip(tr("Close"));
    const int side = int(gBootable.UiScale * 26.0f);
    m_closeButton->setFixedSize(side, side);
    m_closeButton->setStyleSheet(CloseButtonStyle(PictureSetFolder()));
    auto *bar = new QHBoxLayout(label_3);
    bar->setSpacing(0);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(m_titleLabel, 1);
    bar->addWidget(m_closeButton, 0);
}

void QCreateBootable::ApplyStyles()
{
    const QString folder = PictureSetFolder();
    CreateBootable->setStyleSheet(PictureButtonStyle(folder, QStringLiteral("img_ButtonNormal.png"),
                                                     QStringLiteral("img_ButtonHover.png"))
                                  + QStringLiteral("QPushButton {color : #ffffff;}") + kDisabledCreateStyle);
    CancelButton->setStyleSheet(PictureButtonStyle(folder, QStringLiteral("img_BigButton.png"),
                                                   QStringLiteral("img_BigButtonActive.png")));
    if (!folder.isEmpty())
        ImageLabel->setPixmap(QPixmap(folder + QStringLiteral("Bootable.png")));
}

void QCreateBootable::SetLanguageGeometry()
{
    const float s = gBootable.UiScale;
    const DialogLayout row = LayoutFor(gBootable.Language);
    setFixedSize(ScaledSize(row.width, 206, s));
    frame->setGeometry(ScaledRect(0, 0, row.width, 206, s));
    label_3->setGeometry(ScaledRect(2, 2, row.width - 3, 26, s));
    ImageLabel->setGeometry(ScaledRect(20, 51, 64, 64, s));
    DiskComboBox->setGeometry(ScaledRect(100, 66, 351, 24, s));
    label->setGeometry(ScaledRect(100, 46, row.labelWidth, 16, s));
    label_2->setGeometry(ScaledRect(100, row.statusY, row.statusWidth, row.statusHeight, s));
    progressBar->setGeometry(ScaledRect(100, row.progressY, 388, 23, s));
    ProcessLabel->setGeometry(ScaledRect(485, row.progressY - 3, 30, 30, s));
    CreateBootable->setGeometry(ScaledRect(row.createX, 167, row.createWidth, 23, s));
    CancelButton->setGeometry(ScaledRect(row.cancelX, 167, 101, 23, s));
}

void QCreateBootable::ListUSBDrives()
{
    DiskComboBox->clear();
    m_drives = ListUsbDrives(platform::Disks(), m_source);
    for (const UsbDrive &drive : m_drives)
        DiskComboBox->addItem(drive.text, drive.diskIndex);
    if (m_drives.empty())
        DiskComboBox->addItem(tr("No USB drive found"));
    const bool any = !m_drives.empty();
    CreateBootable->setEnabled(any);
    DiskComboBox->setEnabled(any);
    ShowWhyCreateIsOff();
}

void QCreateBootable::ShowWhyCreateIsOff()
{
    // A button that is off says why, on it and under the list.
    const QString why = tr("Connect a USB drive to create the recovery drive; it is listed here once it is plugged in.");
    const bool off = m_drives.empty();
    CreateBootable->setToolTip(off ? why : QString());
    if (off) {
        label_2->setText(why);
        label_2->show();
    } else if (label_2->text() == why) {
        label_2->clear();
        label_2->hide();
    }
}

UsbDrive QCreateBootable::SelectedDrive() const
{
    const int current = DiskComboBox->currentIndex();
    if (current < 0 || size_t(current) >= m_drives.size())
        return {};
    return m_drives[size_t(current)];
}

void QCreateBootable::OnStorageChanged(const QString &deviceName)
{
    // A whole disk that is there now came; anything else went or changed.
    if (QFileInfo::exists(m_source.sysRoot + QStringLiteral("/block/") + deviceName))
        emit DriveArrived();
    else
        emit DriveRemoved();
}

void QCreateBootable::USBConnected()
{
    if (m_busy)
        m_relistPending = true;
    else
        ListUSBDrives();
}

void QCreateBootable::USBRemove()
{
    USBConnected();
}

void QCreateBootable::CreateBootableStart()
{
    // The no-connection notice may have left the dialog with one button.
    m_warning->OkButton->show();
    m_warning->CancelButton->setText(WarningClass::tr("Cancel"));
    m_warning->HeaderLabel->setText(tr("Confirm Operation"));
    m_warning->InfoLabel->setText(
        tr("Please ensure that you have taken backup of your data on the selected USB drive.\nThis operation will "
           "erase all data from the selected drive while creating recovery drive."));
    CenterWidgetOnRect(m_warning.get(), geometry());
    m_warning->show();
}

void QCreateBootable::OnProcessCancel()
{
    m_warning->hide();
}

void QCreateBootable::OnProcessStart()
{
    m_warning->hide();
    m_info->hide();
    // The stick may have gone while the confirmation was open: the list's
    // "No USB drive found" names no disk, and no other disk may stand in.
    const UsbDrive drive = SelectedDrive();
    if (drive.diskIndex < 0)
        return;
    m_busy = true;
    m_closeButton->setEnabled(false);
    CancelButton->setEnabled(false);
    CreateBootable->setEnabled(false);
    CreateBootable->hide();
    DiskComboBox->setEnabled(false);

    const QString link = gBootable.InternetCheckLink.isEmpty() ? DefaultInternetCheckLink()
                                                               : gBootable.InternetCheckLink;
    if (!InternetConnectionPresent(QUrl(link), m_internetLimitMs)) {
        ReturnToReady();
        ShowNoConnectionNotice();
        return;
    }

    label_2->show();
    progressBar->show();
    progressBar->setValue(0);
    gBootable.SelectedDiskIndex = drive.diskIndex;
    const QString folder = PictureSetFolder();
    if (!folder.isEmpty()) {
        m_movie = std::make_unique<QMovie>(folder + QStringLiteral("img_Scan.gif"));
        ProcessLabel->setMovie(m_movie.get());
        ProcessLabel->show();
        m_movie->start();
    }
    label_2->setText(tr("Please wait. Preparing the selected media. ") + tr("This may take some time."));
    StartPreparationRun();
}

void QCreateBootable::StartPreparationRun()
{
    // "Recreate Boot Media" may come while the failed run is still ending:
    // start() does nothing on a running thread.
    m_thread->wait();
    gBootable.StopRequested = false;
    m_thread->SetTargetDrive(SelectedDrive());
    m_thread->start();
}

void QCreateBootable::OnRunFinished()
{
    const bool closing = m_closePending;
    m_closePending = false;
    if (m_busy) {
        OnStopgGifFile();
        ReturnToReady();
    }
    // A close during the downloads closes now, unless the run had already
    // begun writing when the stop came.
    if (closing && !m_thread->WroteDisk())
        close();
}

void QCreateBootable::ShowNoConnectionNotice()
{
    m_warning->OkButton->hide();
    m_warning->CancelButton->setText(tr("OK"));
    m_warning->CancelButton->show();
    m_warning->InfoLabel->setFont(bootableforms::TextFont());
    m_warning->HeaderLabel->setText(tr("No Internet connection"));
    m_warning->InfoLabel->setText(tr("Internet connection is required for creating recovery drive."));
    CenterWidgetOnRect(m_warning.get(), geometry());
    m_warning->show();
}

void QCreateBootable::ReturnToReady()
{
    m_busy = false;
    m_closeButton->setEnabled(true);
    CancelButton->setEnabled(true);
    CreateBootable->show();
    if (m_relistPending) {
        m_relistPending = false;
        ListUSBDrives();
        return;
    }
    CreateBootable->setEnabled(!m_drives.empty());
    DiskComboBox->setEnabled(!m_drives.empty());
    if (m_drives.empty())
        ShowWhyCreateIsOff();
}

void QCreateBootable::OnPrintRunningProcess(const QString &text)
{
    label_2->setText(text);
}

void QCreateBootable::OnProcessComplete()
{
    OnStopgGifFile();
    ReturnToReady();
    label_2->setText(tr("Process completed") + QLatin1Char(' ') +
                     tr("The recovery drive starts computers that boot through UEFI."));
}

void QCreateBootable::IncompleteFileDownload()
{
    OnStopgGifFile();
    m_busy = false;
    m_closeButton->setEnabled(true);
    CancelButton->setEnabled(true);
    DiskComboBox->setEnabled(!m_drives.empty());
    CenterWidgetOnRect(m_info.get(), geometry());
    m_info->show();
}

void QCreateBootable::OnStopgGifFile()
{
    if (m_movie)
        m_movie->stop();
    ProcessLabel->hide();
}

void QCreateBootable::OnSetProgressValue(int value)
{
    progressBar->setValue(value);
}

void QCreateBootable::OnStopProcess()
{
    gBootable.StopRequested = true;
}

void QCreateBootable::OnCancel()
{
    // Back to the main program that started this one, by its full path from
    // this program's folder: no shell, and this process's current folder
    // stays as it is. Started on its own, it only ends.
    if (!gBootable.ReturnProgram.isEmpty()) {
        const QString programDir = platform::Paths().ApplicationDir();
        const QString program = QDir(programDir).filePath(platform::SiblingProgramName(gBootable.ReturnProgram));
        platform::Companions().StartDetached(program, programDir);
    }
    QCoreApplication::quit();
}

void QCreateBootable::mousePressEvent(QMouseEvent *event)
{
    m_drag.Press(this, event);
}

void QCreateBootable::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.Release();
}

void QCreateBootable::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.Move(this, event);
}

void QCreateBootable::keyPressEvent(QKeyEvent *event)
{
    // Escape must not close the window, and no key presses a default button.
    if (event->key() == Qt::Key_Escape)
        event->ignore();
    else
        event->accept();
}

void QCreateBootable::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi(this);
        m_titleLabel->setText(tr("Create Recovery Drive"));
        m_closeButton->setToolTip(tr("Close"));
        SetLanguageGeometry();
    }
    QDialog::changeEvent(event);
}

void QCreateBootable::closeEvent(QCloseEvent *event)
{
    // While the check goes or the stick is being written the window stays:
    // a half-written stick must not be left behind without its window. A
    // download is stopped, and the window closes once the run has ended.
    if (m_busy) {
        if (!m_thread->isRunning() || m_thread->IsWriting()) {
            event->ignore();
            return;
        }
        gBootable.StopRequested = true;
        m_closePending = true;
        event->ignore();
        return;
    }
    // An open confirmation would keep the program running without its window.
    m_warning->hide();
    m_info->hide();
    QDialog::closeEvent(event);
}
