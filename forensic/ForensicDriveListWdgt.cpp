#include "forensic/ForensicDriveListWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

namespace {

VolumeTileOptions EvidenceTileOptions()
{
    VolumeTileOptions options;
    options.systemHoldsRoot = true;
    return options;
}

} // namespace

ForensicDriveListWdgt::ForensicDriveListWdgt(QWidget *parent) : DriveChoicePage(parent, EvidenceTileOptions(), false)
{
    // A page of the main window's page area, never a window of its own.
    setWindowFlags(Qt::Widget);
    PrepareSetupForm(this, QStringLiteral("ForensicDriveListWidget"));
    QGridLayout *volumeGrid = nullptr;
    QGridLayout *diskGrid = nullptr;
    BuildChoiceParts(&volumeGrid, &diskGrid);
    m_pTitleLabel = CreatePageHeading(this, true);
    m_pSubtitleLabel = new QLabel(this);
    m_pSubtitleLabel->setObjectName(QStringLiteral("SubtitleLabel"));
    m_pSubtitleLabel->setWordWrap(true);
    m_pSubtitleLabel->setFixedHeight(Scaled(30));
    m_pSubtitleLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pSubtitleLabel->setAttribute(Qt::WA_TranslucentBackground);

    RetranslatePage();
    SetThemePalette();
    SetThemeIcons();
    SetThemeScrollBarStyle();

    auto *body = new QGridLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->setRowMinimumHeight(0, Scaled(30));
    body->addLayout(HeadingGrid(m_pTitleLabel), 1, 0);
    body->setRowMinimumHeight(2, Scaled(10));
    body->addWidget(m_pSubtitleLabel, 3, 0);
    body->setRowMinimumHeight(4, Scaled(10));
    body->addLayout(volumeGrid, 5, 0);
    body->addLayout(diskGrid, 6, 0);
    body->setRowStretch(7, 1);
    body->addWidget(m_pSegmentButton, 8, 0, Qt::AlignLeft);
    body->setRowMinimumHeight(9, Scaled(40));
    InstallPageFrame(this, body, &m_pBackgroundLabel, &m_pMaximizedSpacer);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
}

ForensicDriveListWdgt::~ForensicDriveListWdgt() = default;

void ForensicDriveListWdgt::RetranslatePage()
{
    RetranslateChoiceParts();
    m_pTitleLabel->setText(tr("Create New Case"));
    m_pSubtitleLabel->setText(tr("Select evidence drive to create a new case."));
}

void ForensicDriveListWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && m_pTitleLabel) {
        setWindowTitle(QString());
        RetranslatePage();
    }
    QMainWindow::changeEvent(event);
}

void ForensicDriveListWdgt::SetThemePalette()
{
    QColor colour(0, 0, 0);
    if (gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark)
        colour = QColor(255, 255, 255);
    else if (gApp.Theme == ThemeLight)
        colour = QColor(19, 19, 19);
    for (QLabel *label : {m_pTitleLabel, m_pSubtitleLabel, m_pConnectedDrivesLabel, m_pPhysicalDisksLabel})
        SetLabelTextColour(label, colour);
}

void ForensicDriveListWdgt::SetThemeScrollBarStyle()
{
    ApplyListScrollBarStyle();
}

void ForensicDriveListWdgt::SetThemeIcons()
{
    ApplySegmentButtonLook();
}

void ForensicDriveListWdgt::ReloadDrives()
{
    RebuildTiles();
}

bool ForensicDriveListWdgt::CheckEvidenceSelected()
{
    return ChoiceMade(tr("Choose an evidence to create case."));
}
