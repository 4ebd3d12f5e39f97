#include "ui/setup/WhatToRecoverWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/PageHost.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/SetupPictures.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>

namespace {

bool PhotoProduct()
{
    return gApp.Product == ProductPhotoRecovery;
}

QGridLayout *PlainGrid()
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

// A grid with the widget in (0, 0) and a stretching column 1.
QGridLayout *LeftAligned(QWidget *widget)
{
    QGridLayout *grid = PlainGrid();
    grid->addWidget(widget, 0, 0);
    grid->setColumnStretch(1, 1);
    return grid;
}

QLabel *TranslucentLabel(QWidget *parent, int pointSize)
{
    auto *label = new QLabel(parent);
    label->setFont(QFont(QStringLiteral("Roboto"), pointSize));
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QString CheckIcon(bool on, bool hover)
{
    if (hover)
        return ThemePicture(on ? QStringLiteral("img_SelectHover.png") : QStringLiteral("img_UnselectHover.png"));
    return ThemePicture(on ? QStringLiteral("img_Select.png") : QStringLiteral("img_Unselect.png"));
}

void SetCheckIcon(CustomWhatToRecoverButton *tile, const QString &path)
{
    SetButtonPicture(tile->m_pCheckButton, path);
}

} // namespace

WhatToRecoverWdgt::WhatToRecoverWdgt(QWidget *parent) : QMainWindow(parent)
{
    // Form.
    PrepareSetupForm(this, QStringLiteral("WhatToRecoverWidget"));

    // Tiles.
    const bool photo = PhotoProduct();
    auto makeTile = [](const char *name) {
        auto *tile = new CustomWhatToRecoverButton(nullptr);
        tile->setObjectName(QLatin1String(name));
        tile->setStyleSheet(QStringLiteral("QPushButton{background-color: transparent; border: 0px}"));
        tile->setCheckable(true);
        tile->setChecked(true);
        tile->m_pCheckButton->setCheckable(true);
        tile->m_pCheckButton->setChecked(true);
        tile->setFocusPolicy(Qt::NoFocus);
        tile->m_pCheckButton->setFocusPolicy(Qt::NoFocus);
        tile->m_pTextLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
        return tile;
    };
    m_pEverythingTile = makeTile("EverythingTile");
    if (!photo) {
        m_pDocumentsTile = makeTile("DocumentsTile");
        m_pEmailsTile = makeTile("EmailsTile");
    }
    m_pVideosTile = makeTile("VideosTile");
    m_pAudioTile = makeTile("AudioTile");
    m_pPhotosTile = makeTile("PhotosTile");

    gApp.RecoverCategoryChoice = photo ? std::array<quint8, 6>{1, 0, 0, 1, 1, 1} : std::array<quint8, 6>{1, 1, 1, 1, 1, 1};

    ApplyThemeSelectionIcons();

    QList<CustomWhatToRecoverButton *> tiles{m_pEverythingTile, m_pDocumentsTile, m_pEmailsTile,
                                             m_pVideosTile,     m_pAudioTile,     m_pPhotosTile};
    tiles.removeAll(nullptr);
    for (CustomWhatToRecoverButton *tile : tiles)
        connect(static_cast<MyButton *>(tile->m_pCheckButton), &MyButton::MousePressed, this,
                &WhatToRecoverWdgt::OnButtonPressed);
    for (CustomWhatToRecoverButton *tile : tiles)
        connect(tile, &CustomWhatToRecoverButton::MousePressed, this, &WhatToRecoverWdgt::OnButtonPressed);
    auto wire = [this](CustomWhatToRecoverButton *tile, void (WhatToRecoverWdgt::*clicked)(),
                       void (WhatToRecoverWdgt::*entered)(), void (WhatToRecoverWdgt::*leaved)()) {
        if (!tile)
            return;
        connect(tile, &CustomWhatToRecoverButton::OnItemClicked, this, clicked);
        connect(tile, &CustomWhatToRecoverButton::OnMouseEnter, this, entered);
        connect(tile, &CustomWhatToRecoverButton::OnMouseLeave, this, leaved);
    };
    wire(m_pEverythingTile, &WhatToRecoverWdgt::OnEverythingButtonClicked, &WhatToRecoverWdgt::OnEverythingMouseEntered,
         &WhatToRecoverWdgt::OnEverythingMouseLeaved);
    wire(m_pDocumentsTile, &WhatToRecoverWdgt::OnDocumentsButtonClicked, &WhatToRecoverWdgt::OnDocumentsMouseEntered,
         &WhatToRecoverWdgt::OnDocumentsMouseLeaved);
    wire(m_pEmailsTile, &WhatToRecoverWdgt::OnEmailsButtonClicked, &WhatToRecoverWdgt::OnEmailsMouseEntered,
         &WhatToRecoverWdgt::OnEmailsMouseLeaved);
    wire(m_pVideosTile, &WhatToRecoverWdgt::OnVideosButtonClicked, &WhatToRecoverWdgt::OnVideosMouseEntered,
         &WhatToRecoverWdgt::OnVideosMouseLeaved);
    wire(m_pAudioTile, &WhatToRecoverWdgt::OnAudioButtonClicked, &WhatToRecoverWdgt::OnAudioMouseEntered,
         &WhatToRecoverWdgt::OnAudioMouseLeaved);
    wire(m_pPhotosTile, &WhatToRecoverWdgt::OnPhotosButtonClicked, &WhatToRecoverWdgt::OnPhotosMouseEntered,
         &WhatToRecoverWdgt::OnPhotosMouseLeaved);

    // Texts and fonts.
    m_pHeadingLabel = CreatePageHeading(this, false);
    m_pHeadingLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pRecoverEverythingLabel = TranslucentLabel(this, 12);
    m_pRecoverEverythingLabel->setFixedHeight(30);
    m_pCustomizeLabel = TranslucentLabel(this, 12);
    m_pCustomizeLabel->setFixedHeight(30);
    Retranslate();

    BuildGrids();

    connect(&m_driveListThread, &QThreadLoad::OnRefreshing, this, &WhatToRecoverWdgt::OnDriveRefreshingStart);
    connect(&m_driveListThread, &QThreadLoad::OnLoading, this, &WhatToRecoverWdgt::OnDriveRefreshingEnd);

    setWindowFlags(Qt::FramelessWindowHint);
}

WhatToRecoverWdgt::~WhatToRecoverWdgt()
{
    // The tiles were made without a parent; the grids re-parented them to
    // the content label, which goes with the page.
}

void WhatToRecoverWdgt::BuildGrids()
{
    const bool photo = PhotoProduct();

    QGridLayout *header = LeftAligned(m_pHeadingLabel);
    ApplyThemeTileImages();
    ApplyThemePalette();

    QGridLayout *everything = PlainGrid();
    everything->addLayout(LeftAligned(m_pRecoverEverythingLabel), 0, 0);
    everything->setRowMinimumHeight(1, Scaled(20));
    everything->addLayout(LeftAligned(m_pEverythingTile), 2, 0);

    auto tileRow = [](std::initializer_list<QWidget *> tiles, int emptyTileWidth) {
        QGridLayout *row = PlainGrid();
        int column = 0;
        for (QWidget *tile : tiles) {
            row->addWidget(tile, 0, column);
            column += 2;
        }
        row->setColumnMinimumWidth(1, Scaled(20));
        row->setColumnMinimumWidth(3, Scaled(20));
        if (emptyTileWidth > 0)
            row->setColumnMinimumWidth(4, emptyTileWidth);
        row->setColumnStretch(5, 1);
        return row;
    };

    QGridLayout *categories = PlainGrid();
    categories->addLayout(LeftAligned(m_pCustomizeLabel), 0, 0);
    categories->setRowMinimumHeight(1, Scaled(20));
    if (photo) {
        categories->addLayout(tileRow({m_pPhotosTile, m_pAudioTile, m_pVideosTile}, 0), 2, 0);
    } else {
        categories->addLayout(tileRow({m_pDocumentsTile, m_pEmailsTile, m_pAudioTile}, 0), 2, 0);
        categories->setRowMinimumHeight(3, Scaled(20));
        categories->addLayout(tileRow({m_pPhotosTile, m_pVideosTile}, m_pPhotosTile->width()), 4, 0);
    }

    QGridLayout *column = PlainGrid();
    column->setRowMinimumHeight(0, Scaled(30));
    column->addLayout(header, 1, 0);
    column->setRowMinimumHeight(2, Scaled(30));
    column->addLayout(everything, 3, 0);
    column->setRowMinimumHeight(4, Scaled(photo ? 30 : 40));
    column->addLayout(categories, 5, 0);
    column->setRowMinimumHeight(6, Scaled(150));
    column->setRowStretch(7, 1);

    InstallPageFrame(this, column, &m_pContentLabel, &m_pMaximizedSpacer);
}

QList<WhatToRecoverWdgt::Category> WhatToRecoverWdgt::Categories() const
{
    QList<Category> list;
    if (!PhotoProduct())
        list << Category{m_pDocumentsTile, RecoverDocuments} << Category{m_pEmailsTile, RecoverEmails};
    list << Category{m_pVideosTile, RecoverVideos} << Category{m_pAudioTile, RecoverAudio}
         << Category{m_pPhotosTile, RecoverPhotos};
    return list;
}

void WhatToRecoverWdgt::SetTileChecked(CustomWhatToRecoverButton *tile, bool on)
{
    tile->setChecked(on);
    tile->m_pCheckButton->setChecked(on);
}

void WhatToRecoverWdgt::OnCategoryClicked(CustomWhatToRecoverButton *tile, int flag)
{
    if (!tile)
        return; // the photo product has no documents or e-mails tile
    auto &choice = gApp.RecoverCategoryChoice;
    if (tile->isChecked()) {
        choice[flag] = 1;
        SetCheckIcon(tile, CheckIcon(true, false));
        bool all = true;
        for (const Category &other : Categories())
            all = all && other.tile->isChecked();
        SetTileChecked(m_pEverythingTile, all);
        choice[RecoverEverything] = all ? 1 : 0;
        SetCheckIcon(m_pEverythingTile, CheckIcon(all, false));
    } else {
        choice[flag] = 0;
        choice[RecoverEverything] = 0;
        SetTileChecked(m_pEverythingTile, false);
        SetCheckIcon(m_pEverythingTile, CheckIcon(false, false));
        SetCheckIcon(tile, CheckIcon(false, false));
    }
    UpdateNextAvailability();
}

void WhatToRecoverWdgt::OnEverythingButtonClicked()
{
    const bool on = m_pEverythingTile->isChecked();
    gApp.RecoverCategoryChoice[RecoverEverything] = on ? 1 : 0;
    for (const Category &category : Categories()) {
        gApp.RecoverCategoryChoice[category.flag] = on ? 1 : 0;
        SetTileChecked(category.tile, on);
        SetCheckIcon(category.tile, CheckIcon(on, false));
    }
    // Unchecked, the pointer is still on the tile.
    SetCheckIcon(m_pEverythingTile, CheckIcon(on, !on));
    UpdateNextAvailability();
}

void WhatToRecoverWdgt::OnDocumentsButtonClicked()
{
    if (!PhotoProduct())
        OnCategoryClicked(m_pDocumentsTile, RecoverDocuments);
}

void WhatToRecoverWdgt::OnEmailsButtonClicked()
{
    if (!PhotoProduct())
        OnCategoryClicked(m_pEmailsTile, RecoverEmails);
}

void WhatToRecoverWdgt::OnVideosButtonClicked()
{
    OnCategoryClicked(m_pVideosTile, RecoverVideos);
}

void WhatToRecoverWdgt::OnAudioButtonClicked()
{
    OnCategoryClicked(m_pAudioTile, RecoverAudio);
}

void WhatToRecoverWdgt::OnPhotosButtonClicked()
{
    OnCategoryClicked(m_pPhotosTile, RecoverPhotos);
}

void WhatToRecoverWdgt::UpdateNextAvailability()
{
    gApp.DialogParent = MainWindowWidget();
    const auto &choice = gApp.RecoverCategoryChoice;
    bool chosen = choice[RecoverEverything] || choice[RecoverVideos] || choice[RecoverAudio] || choice[RecoverPhotos];
    if (!PhotoProduct())
        chosen = chosen || choice[RecoverDocuments] || choice[RecoverEmails];

    const PageHost *host = MainWindowPageHost();
    QWidget *roundButton = host ? host->ScanBarButton() : nullptr;
    PageMenuSteps *menu = host ? host->OptionMenuSteps() : nullptr;
    if (chosen) {
        if (roundButton)
            roundButton->setEnabled(true);
        if (menu)
            menu->EnableOptions();
    } else {
        if (menu)
            menu->DisableOptions();
        if (roundButton)
            roundButton->setEnabled(false);
    }
}

void WhatToRecoverWdgt::OnButtonPressed()
{
    RaiseVisibleTopWindows();
}

// --- Hover icons ----------------------------------------------------------------------------------

namespace {
void HoverIcon(CustomWhatToRecoverButton *tile, bool hover)
{
    if (tile)
        SetCheckIcon(tile, CheckIcon(tile->isChecked(), hover));
}
} // namespace

void WhatToRecoverWdgt::OnEverythingMouseEntered() { HoverIcon(m_pEverythingTile, true); }
void WhatToRecoverWdgt::OnEverythingMouseLeaved() { HoverIcon(m_pEverythingTile, false); }
void WhatToRecoverWdgt::OnDocumentsMouseEntered() { HoverIcon(m_pDocumentsTile, true); }
void WhatToRecoverWdgt::OnDocumentsMouseLeaved() { HoverIcon(m_pDocumentsTile, false); }
void WhatToRecoverWdgt::OnEmailsMouseEntered() { HoverIcon(m_pEmailsTile, true); }
void WhatToRecoverWdgt::OnEmailsMouseLeaved() { HoverIcon(m_pEmailsTile, false); }
void WhatToRecoverWdgt::OnVideosMouseEntered() { HoverIcon(m_pVideosTile, true); }
void WhatToRecoverWdgt::OnVideosMouseLeaved() { HoverIcon(m_pVideosTile, false); }
void WhatToRecoverWdgt::OnAudioMouseEntered() { HoverIcon(m_pAudioTile, true); }
void WhatToRecoverWdgt::OnAudioMouseLeaved() { HoverIcon(m_pAudioTile, false); }
void WhatToRecoverWdgt::OnPhotosMouseEntered() { HoverIcon(m_pPhotosTile, true); }
void WhatToRecoverWdgt::OnPhotosMouseLeaved() { HoverIcon(m_pPhotosTile, false); }

// --- Theme -------------------------------------------------------------------------------------

void WhatToRecoverWdgt::ApplyThemeSelectionIcons()
{
    for (CustomWhatToRecoverButton *tile :
         {m_pEverythingTile, m_pDocumentsTile, m_pEmailsTile, m_pVideosTile, m_pAudioTile, m_pPhotosTile})
        if (tile)
            SetCheckIcon(tile, CheckIcon(tile->isChecked(), false));
}

void WhatToRecoverWdgt::ApplyThemeTileImages()
{
    const std::pair<CustomWhatToRecoverButton *, const char *> pictures[] = {
        {m_pEverythingTile, "img_Everything.png"}, {m_pDocumentsTile, "img_DocumentScan.png"},
        {m_pEmailsTile, "img_MailScan.png"},       {m_pVideosTile, "img_VideoScan.png"},
        {m_pPhotosTile, "img_PhotoScan.png"},      {m_pAudioTile, "img_AudioScan.png"},
    };
    for (const auto &picture : pictures)
        if (picture.first)
            SetLabelPixmapPath(picture.first->m_pIconLabel, ThemePicture(QLatin1String(picture.second)));
}

void WhatToRecoverWdgt::ApplyThemePalette()
{
    const bool light = gApp.Theme == ThemeLight;
    for (QLabel *label : {m_pHeadingLabel, m_pRecoverEverythingLabel, m_pCustomizeLabel})
        ApplyHeadingPalette(label);
    const QColor text = light ? QColor(0, 0, 0) : QColor(255, 255, 255);
    for (CustomWhatToRecoverButton *tile :
         {m_pEverythingTile, m_pDocumentsTile, m_pEmailsTile, m_pVideosTile, m_pAudioTile, m_pPhotosTile})
        if (tile)
            SetLabelTextColour(tile->m_pTextLabel, text, true);
}

// --- Drive refresh -----------------------------------------------------------------------------

void WhatToRecoverWdgt::OnDriveRefresh()
{
    if (isVisible() && !m_driveListThread.isRunning())
        m_driveListThread.start(QThread::InheritPriority);
}

void WhatToRecoverWdgt::OnDriveRefreshingStart()
{
    if (!isVisible())
        return;
    ShowDriveRefreshDialog(m_pRefreshDlg, this);
    m_refreshShown = true;
}

void WhatToRecoverWdgt::OnDriveRefreshingEnd()
{
    // The dialog is application-modal: whatever page is shown by now, the
    // dialog this page opened goes away with the refresh.
    if (!m_refreshShown)
        return;
    m_refreshShown = false;
    HideDriveRefreshDialog(m_pRefreshDlg);
}

// --- Keys and language -------------------------------------------------------------------------

void WhatToRecoverWdgt::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
    if (event->key() == Qt::Key_Space)
        event->ignore();
    else
        event->accept();
}

void WhatToRecoverWdgt::Retranslate()
{
    setWindowTitle(QString());
    m_pHeadingLabel->setText(tr("What To Recover"));
    m_pRecoverEverythingLabel->setText(tr("Recover Everything"));
    m_pCustomizeLabel->setText(tr("Customize Your Scan"));
    m_pEverythingTile->m_pTextLabel->setText(tr("All Data"));
    if (m_pDocumentsTile)
        m_pDocumentsTile->m_pTextLabel->setText(tr("Office Documents"));
    if (m_pEmailsTile)
        m_pEmailsTile->m_pTextLabel->setText(tr("Emails"));
    m_pVideosTile->m_pTextLabel->setText(tr("Videos"));
    m_pAudioTile->m_pTextLabel->setText(tr("Audio"));
    m_pPhotosTile->m_pTextLabel->setText(tr("Photos"));
}

void WhatToRecoverWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QMainWindow::changeEvent(event);
}
