// The Create Image source page: the drives of the program-wide list as
// tiles in "Connected Drives" and "Physical Disks", one of them chosen as
// the image's source, the "Select Disk Segment" button with its dialog,
// and what the scan bar's Create asks of the page: whether a source is
// chosen and where the image goes (file name, length, not on the source,
// room for the segment). The page itself writes nothing.
#pragma once

#include "imaging/DriveChoicePage.h"
#include "saving/SaveDestination.h"
#include "ui/kit/ScanBarPages.h"

#include <functional>

class QDateTime;
class QLabel;
struct Drive;

// The image's proposed file name (no folder, no extension) for the source
// at `now` in the language: volumes carry their file system and size or
// their BitLocker size, every ":" becomes "-" and no path separator is left.
QString ProposedImageName(const Drive &source, const QDateTime &now, int language);
// ".img" appended unless the name already ends exactly in ".img".
QString WithImageSuffix(const QString &path);
// Longest image path accepted.
constexpr int ImagePathLimit = 128;

class CreateImageWdgt : public DriveChoicePage, public SourceChoiceCheck
{
    Q_OBJECT
public:
    explicit CreateImageWdgt(QWidget *parent = nullptr);
    ~CreateImageWdgt() override;

    void ApplyThemePalette();
    void ApplyScrollBarStyle();
    void ApplyThemeImages();
    void ApplyLanguageGeometry();
    // Every tile again from the drive list; nothing is chosen afterwards.
    void RefreshDriveList();
    // Tells the user to choose one when no source is chosen.
    bool IsSourceSelected() override;
    // The checked image path, or empty when the user gave up or a check
    // refused it (the user has been told why).
    QString GetImageDestinationPath();
    // The destination is neither on the source's storage nor short of room
    // for `sectorCount` sectors of the source; otherwise tells the user.
    bool CheckDestinationSpace(QWidget *parent, const QString &path, const Drive *source, qint64 sectorCount);

    // Asks for the image file, starting at the proposed path; empty when
    // cancelled. Tests replace it.
    std::function<QString(QWidget *page, const QString &proposedPath)> m_askImagePath;
    // What the destination checks ask of the system; tests replace it.
    DestinationProbe m_destinationProbe;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
    QLabel *m_pTitleLabel = nullptr;

protected:
    void changeEvent(QEvent *event) override;

private:
    void SetupPage();
    void RetranslatePage();
};
