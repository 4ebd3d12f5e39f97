/*
 * Runs the page on which a drive is chosen as the source of an image, and works out and checks the
 * path the image will be saved to. The tiles, the segment button and the refresh hold come from
 * DriveChoicePage; this code adds the heading, the layout and the destination questions.
 * GetImageDestinationPath reads the chosen drive and segment from gApp, proposes a name, asks
 * through m_askImagePath, then passes the answer through the suffix, length and space checks in
 * that order. An empty path is its single answer for "do not proceed". Both m_askImagePath and
 * m_destinationProbe are replaceable members, so the checks can run without a real dialog or disk.
 */
#include "imaging/CreateImageWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "disk/DriveRecords.h"
#include "imaging/SelectRegionDlg.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/PopupMenus.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/setup/DriveTileBuilder.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QStandardPaths>

#include <limits>

namespace {

bool IsVolumeLikeSource(quint8 kind)
{
    // The second test is a numeric range, so it relies on the order of the DriveKind values: a
    // kind numbered between these two ends counts as a volume too.
    return kind == DriveKindVolume || kind == DriveKindOpticalDisc
           || (kind >= DriveKindLinuxVolume && kind <= DriveKindNasBtrfsVolume);
}

// Bytes of one sector of the source.
qint64 SourceSectorBytes(const Drive *source)
{
    // Sectors are recorded in units of 512 bytes, so 8 units mean 4096-byte sectors. A source with
    // neither a disk nor a volume record keeps 1 unit.
    quint32 units = 1;
    if (const DiskRecord *disk = source->Disk())
        units = disk->SectorUnits;
    else if (const VolumeRecord *volume = source->Volume())
        units = volume->SectorUnits;
    // A recorded 0 is raised to 1, so the result is at least 512 and CheckDestinationSpace can
    // divide by it.
    return qint64(qMax<quint32>(1, units)) * 512;
}

// The image file chosen in a save dialog: the system's own in English, Qt's
// (which follows the translation) in every other language.
QString AskImagePath(QWidget *, const QString &proposed)
{
    const QString caption = CreateImageWdgt::tr("Creating Media Image to Save");
    const QString filter = QStringLiteral("(*.img)");
    if (ActiveLanguage() == LanguageEN) {
        // Without a parent: where Qt draws the dialog, the page's sheet
        // would frame and cut its labels.
        QFileDialog system(nullptr, caption, proposed, filter);
        system.setAcceptMode(QFileDialog::AcceptSave);
        system.setFileMode(QFileDialog::AnyFile);
        return RunSystemFileDialog(system);
    }
    QFileDialog dialog(nullptr, caption, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setFileMode(QFileDialog::AnyFile);
    ApplyThemedFileDialogLook(dialog);
    // The side bar's directory must not take the proposed name away.
    dialog.selectFile(QFileInfo(proposed).fileName());
    // Cancelling and accepting without a file both give an empty string, which the caller takes as
    // giving up.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

QString ProposedImageName(const Drive &source, const QDateTime &now, int language)
{
    QString name = source.GetDisplayName();
    const VolumeRecord *volume = source.Volume();
    if (IsVolumeLikeSource(source.Kind) && volume) {
        name.remove(QLatin1Char('\\'));
        // The size here is computed from the volume's record instead of taken from GetSizeText: 8
        // units and 262144 sectors give 8 * 512 * 262144 = 1 GiB. A negative sector count is taken
        // as 0 before the unsigned cast, which would otherwise make it huge.
        if (volume->BitLocker == 1) {
            const quint64 bytes = quint64(volume->SectorUnits) * 512u * quint64(qMax<qint64>(0, volume->SectorCount));
            name += QLatin1Char(' ') + CreateImageWdgt::tr("BitLocker") + QStringLiteral(", ")
                    + GlobalApp::FormatSize(bytes);
        } else {
            name += QLatin1Char(' ') + volume->GetFsName().left(32) + QStringLiteral(", ") + source.GetSizeText();
        }
    }
    if (language == LanguageJA)
        name += QStringLiteral(" , ") + now.toString(QStringLiteral("yyyy MMM dd AP hh:mm:ss"));
    else
        name += QStringLiteral(" ,") + now.date().toString(Qt::TextDate) + QLatin1Char(' ')
                + now.time().toString(Qt::TextDate);
    // Has to follow the appending of the time, whose colons it replaces: "10:15:30" becomes
    // "10-15-30".
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    // Mount points and drive texts carry "/": the name is one file in the
    // desktop folder, never a path below it.
    name.remove(QLatin1Char('/'));
    // Backslashes were removed above for volume-like sources alone; this covers display names of
    // other drives and whatever the later parts added.
    name.remove(QLatin1Char('\\'));
    name.remove(QChar(0));
    return name;
}

QString WithImageSuffix(const QString &path)
{
    // The comparison is case-sensitive: "a.img" stays as it is, while "a.IMG" becomes "a.IMG.img".
    return path.endsWith(QLatin1String(".img")) ? path : path + QStringLiteral(".img");
}

// --- Construction ------------------------------------------------------------------------------

CreateImageWdgt::CreateImageWdgt(QWidget *parent) : DriveChoicePage(parent, VolumeTileOptions(), true)
{
    PrepareSetupForm(this, QStringLiteral("CreateImageWidget"));
    m_askImagePath = &AskImagePath;
    m_destinationProbe = SystemDestinationProbe();
    SetupPage();
    setWindowFlags(Qt::FramelessWindowHint);
}

CreateImageWdgt::~CreateImageWdgt() = default;

void CreateImageWdgt::SetupPage()
{
    QGridLayout *volumeGrid = nullptr;
    QGridLayout *diskGrid = nullptr;
    // Creates the labels, the button and both grids. It comes first because the retranslation and
    // theme calls below use those widgets, as they do the title label.
    BuildChoiceParts(&volumeGrid, &diskGrid);
    m_pTitleLabel = CreatePageHeading(this, true);

    RetranslatePage();
    ApplyThemePalette();
    ApplyThemeImages();
    ApplyScrollBarStyle();

    auto *body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->setRowMinimumHeight(0, Scaled(30));
    body->addLayout(HeadingGrid(m_pTitleLabel), 1, 0);
    body->setRowMinimumHeight(2, Scaled(30));
    body->addLayout(volumeGrid, 3, 0);
    body->addLayout(diskGrid, 4, 0);
    // The empty row 5 takes the spare height, which keeps the tiles at the top and the segment
    // button at the bottom.
    body->setRowStretch(5, 1);
    body->addWidget(m_pSegmentButton, 6, 0, Qt::AlignLeft);
    body->setRowMinimumHeight(7, Scaled(40));
    InstallPageFrame(this, body, &m_pBackgroundLabel, &m_pMaximizedSpacer);
}

void CreateImageWdgt::RetranslatePage()
{
    RetranslateChoiceParts();
    m_pTitleLabel->setText(tr("Create Image"));
}

// --- Theme and language --------------------------------------------------------------------------

void CreateImageWdgt::ApplyThemePalette()
{
    // Black remains for themes not named below.
    QColor colour(0, 0, 0);
    if (gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark)
        colour = QColor(255, 255, 255);
    else if (gApp.Theme == ThemeLight)
        colour = QColor(19, 19, 19);
    for (QLabel *label : {m_pTitleLabel, m_pConnectedDrivesLabel, m_pPhysicalDisksLabel})
        SetLabelTextColour(label, colour);
}

void CreateImageWdgt::ApplyThemeImages()
{
    ApplySegmentButtonLook();
}

void CreateImageWdgt::ApplyScrollBarStyle()
{
    ApplyListScrollBarStyle();
}

void CreateImageWdgt::ApplyLanguageGeometry()
{
    RetranslateChoiceParts();
}

void CreateImageWdgt::changeEvent(QEvent *event)
{
    // The title label is null until SetupPage has made it, and RetranslatePage dereferences it, so
    // an earlier language change is passed to the base class alone.
    if (event->type() == QEvent::LanguageChange && m_pTitleLabel) {
        setWindowTitle(QString());
        RetranslatePage();
    }
    QMainWindow::changeEvent(event);
}

void CreateImageWdgt::RefreshDriveList()
{
    RebuildTiles();
}

// --- Destination -------------------------------------------------------------------------------------

bool CreateImageWdgt::IsSourceSelected()
{
    return ChoiceMade(tr("Choose a source to create an image."));
}

QString CreateImageWdgt::GetImageDestinationPath()
{
    Drive *source = gApp.SelectedDrive;
    if (!source || RefreshRunning() || !m_askImagePath)
        return QString();
    // The questions hold the chosen drive: no refresh of the page takes it
    // meanwhile.
    HoldRefresh(true);
    // Releases the hold on every return below, refusals included.
    auto release = qScopeGuard([this] { HoldRefresh(false); });
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString proposed =
        QDir(desktop).filePath(ProposedImageName(*source, QDateTime::currentDateTime(), ActiveLanguage()));

    QString path = m_askImagePath(this, proposed).trimmed();
    // A path ending in "/" has an empty file name and is treated like a cancelled dialog.
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty())
        return QString();
    // Another page's rebuild during the question took the drive's device.
    if (gApp.SelectedDrive != source) {
        // The test above compares pointers without dereferencing source, which may no longer exist
        // at this point.
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowSmallMessageDlg(MsgIconInformation, QString(),
                                 tr("The list of drives has changed. Choose the source again."), 1,
                                 MainWindowArea(), this);
        return QString();
    }
    // The suffix goes on before the length is measured, so it counts towards the limit: 124
    // characters without it become 128 and pass, 125 become 129 and are refused.
    path = WithImageSuffix(path);
    if (path.size() > ImagePathLimit) {
        gApp.ShowMediumMessageDlg(MsgIconInformation, tr("Check File Path"),
                                  tr("Exceeded limit of file name or file location."),
                                  tr("Please use short file name or file location to create image."),
                                  QRect(mapToGlobal(QPoint(0, 0)), size()), this);
        return QString();
    }
    // The segment's end is exclusive: 2048 to 4096 is 2048 sectors.
    if (!CheckDestinationSpace(this, path, source, gApp.SegmentEnd - gApp.SegmentStart))
        return QString();
    return path;
}

bool CreateImageWdgt::CheckDestinationSpace(QWidget *parent, const QString &path, const Drive *source,
                                            qint64 sectorCount)
{
    if (!source)
        return false;
    QWidget *owner = MainWindowWidget() ? MainWindowWidget() : parent;
    const qint64 sectorBytes = SourceSectorBytes(source);
    const qint64 sectors = qMax<qint64>(0, sectorCount);
    // Saturates instead of overflowing: with 4096-byte sectors, 2^51 sectors or more would exceed
    // a qint64, so the requirement becomes the largest value. A negative count was already raised
    // to 0.
    const qint64 required = sectors > std::numeric_limits<qint64>::max() / sectorBytes
                                ? std::numeric_limits<qint64>::max()
                                : sectors * sectorBytes;
    const DestinationCheck check =
        CheckDestinationRules(path, SourceStoragePath(source, false), required, m_destinationProbe);
    if (check.verdict == DestinationVerdict::OnSource) {
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Invalid Destination"),
                                 tr("You are trying to save the image on the same partition. Select a different "
                                    "partition to proceed."),
                                 2, MainWindowArea(), owner);
        return false;
    }
    if (check.verdict == DestinationVerdict::InsufficientSpace) {
        // Free bytes are unsigned; capping them before the cast keeps a very large value from
        // turning negative in the message.
        const qint64 available =
            qint64(qMin<quint64>(check.freeBytes, quint64(std::numeric_limits<qint64>::max())));
        gApp.DialogParent = MainWindowWidget();
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Insufficient Space"),
                                 tr("Insufficient space at selected destination path.") + QLatin1Char('\n')
                                     + tr("Required Space: ") + GlobalApp::FormatSizeWithTerabytes(required)
                                     + QStringLiteral(", ") + tr("Available Space: ")
                                     + GlobalApp::FormatSizeWithTerabytes(available),
                                 2, MainWindowArea(), owner);
        return false;
    }
    // Verdicts other than the two handled above let the image proceed.
    return true;
}
