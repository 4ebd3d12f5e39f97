// The Recover From page's shortcut for a single removable medium in the
// photo product: the medium becomes the scan source and the prompt offers
// to scan it at once.
#include "core/GlobalApp.h"
#include "core/window/MainWindowLink.h"
#include "disk/DriveRecords.h"
#include "ui/setup/QRemovableZozozudi.h"
#include "ui/setup/RecoverFromWdgt.h"

#include <QFont>

namespace {

// The medium's name on the first line, its size and file system below.
// The texts come from the medium itself and are escaped before they join
// the rich text.
QString DescriptionText(const QString &label, const QString &size, const QString &fileSystem)
{
    return QStringLiteral(
               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">"
               "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">"
               "p, li { white-space: pre-wrap; }</style></head>"
               "<body style=\" font-family:'Segoe UI'; font-size:16pt; font-weight:400; font-style:normal;\">%1"
               "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
               "-qt-block-indent:0; text-indent:0px;\"><span style=\" font-size:11pt;\">%2, %3</span></p>"
               "</body></html>")
        .arg(label.toHtmlEscaped(), size.toHtmlEscaped(), fileSystem.toHtmlEscaped());
}

} // namespace

void RecoverFromWdgt::ShowRemovableMediaPrompt()
{
    if (m_RemovableVolumeCount != 1)
        return;
    gApp.ImageFileMode = 0;
    Drive *medium = nullptr;
    for (Drive *drive = gApp.DriveList; drive; drive = drive->Next) {
        const VolumeRecord *volume = drive->Kind == DriveKindVolume ? drive->Volume() : nullptr;
        if (volume && volume->GetTypeText().contains(QLatin1String("REMOVABLE"), Qt::CaseInsensitive)) {
            medium = drive;
            break;
        }
    }
    if (!medium)
        return;
    gApp.SelectedDrive = medium;
    VolumeRecord *volume = medium->Volume();
    // An unknown file system is read as FAT.
    if (volume->FileSysKind == FileSysNone)
        volume->FileSysKind = FileSysFat;
    const QString text = DescriptionText(volume->GetLabel(), medium->GetSizeText(), volume->GetFsName());

    gApp.DialogParent = MainWindowWidget();
    const QRect area = MainWindowWidget() ? MainWindowWidget()->geometry() : window()->geometry();
    auto *prompt = new QRemovableZozozudi(gApp.GetCurrentPageId(), this);
    prompt->DriveNameLabel->setText(text);
    prompt->DriveNameLabel->setFont(QFont(QStringLiteral("Roboto"), 18));
    prompt->ApplyThemePalette();
    prompt->ApplyTitlePalette();
    prompt->move(area.x() + (area.width() - prompt->width()) / 2, area.y() + (area.height() - prompt->height()) / 2);
    connect(prompt, &QRemovableZozozudi::StartZozozudi, this, &RecoverFromWdgt::OnStartScanClicked);
    connect(prompt, &QRemovableZozozudi::ShowAllDrives, this, &RecoverFromWdgt::OnDrivesFocous);
    prompt->exec();
    // Nothing keeps the prompt once it is answered.
    prompt->deleteLater();
}
