#include "ui/kit/DriveTiles.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/KitStyles.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The disk and volume tiles' own sheet; the tool tip stays black on white.
const QString kTileStyle = TransparentButtonStyle()
                           + QStringLiteral("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}");

// Text of the disk and volume tiles: white on the Dark and Vibrant pages,
// black in Light, for labels and buttons alike.
void SetTileTextColour(QLabel *label)
{
    const QColor colour = ContentTextColor();
    QPalette palette = label->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, colour);
        palette.setColor(group, QPalette::ButtonText, colour);
    }
    label->setPalette(palette);
}

QLabel *TileLabel(QLabel *label, const char *name, int height, Qt::Alignment alignment)
{
    label->setObjectName(QLatin1String(name));
    label->setFixedHeight(Scaled(height));
    label->setAlignment(alignment);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

void Dim(QLabel *label)
{
    auto *effect = new QGraphicsOpacityEffect(label);
    effect->setOpacity(0.6);
    label->setGraphicsEffect(effect);
}

} // namespace

// --- What every tile shares ------------------------------------------------------------

KitTileButton::KitTileButton(const QSize &tileSize, const QSize &frameSize, int checkGap, bool plainCheckButton,
                             int iconSide, QWidget *parent)
    : QPushButton(parent)
{
    setFlat(true);
    setCheckable(true);
    setFixedSize(Scaled(tileSize));

    m_pCheckButton = plainCheckButton ? new QPushButton(this) : new MyButton(this);
    m_pCheckButton->setObjectName(QStringLiteral("CheckButton"));
    m_pCheckButton->setFixedSize(Scaled(QSize(16, 16)));
    m_pCheckButton->setIconSize(Scaled(QSize(16, 16)));
    m_pCheckButton->setCheckable(true);

    m_pFrameLabel = new QLabel(this);
    m_pFrameLabel->setObjectName(QStringLiteral("FrameLabel"));
    m_pFrameLabel->setFixedSize(Scaled(frameSize));
    m_pFrameLabel->setScaledContents(true);
    m_pFrameLabel->setAttribute(Qt::WA_TranslucentBackground);

    auto *outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_pCheckButton, 0, 0);
    outer->setColumnMinimumWidth(1, Scaled(checkGap));
    outer->addWidget(m_pFrameLabel, 0, 2);

    m_pIconLabel = new QLabel(m_pFrameLabel);
    m_pIconLabel->setObjectName(QStringLiteral("IconLabel"));
    m_pIconLabel->setFixedSize(Scaled(iconSide), Scaled(iconSide));
    m_pIconLabel->setScaledContents(true);
    m_pIconLabel->setAlignment(Qt::AlignCenter);
    m_pIconLabel->setAttribute(Qt::WA_TranslucentBackground);

    m_innerGrid = new QGridLayout(m_pFrameLabel);
    m_innerGrid->setColumnMinimumWidth(0, Scaled(10));
    m_innerGrid->addWidget(m_pIconLabel, 0, 1);
    m_innerGrid->setColumnMinimumWidth(2, Scaled(5));
}

KitTileButton::~KitTileButton() = default;

void KitTileButton::CheckButtonFollowsTile()
{
    m_pCheckButton->setChecked(isChecked());
}

void KitTileButton::TileFollowsCheckButton()
{
    setChecked(m_pCheckButton->isChecked());
}

void KitTileButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    EmitPressed();
}

void KitTileButton::enterEvent(QEvent *event)
{
    m_pFrameLabel->setPixmap(QPixmap(ThemePicture(QStringLiteral("img_DriveBoundary.png"))));
    QPushButton::enterEvent(event);
    EmitEnter();
}

void KitTileButton::leaveEvent(QEvent *event)
{
    m_pFrameLabel->clear();
    QPushButton::leaveEvent(event);
    EmitLeave();
}

// --- CustomHardDriveButton ------------------------------------------------------------------

CustomHardDriveButton::CustomHardDriveButton(QWidget *parent)
    : KitTileButton(QSize(341, 57), QSize(293, 57), 10, true, 44, parent)
{
    setStyleSheet(kTileStyle);

    m_pNameLabel = new ElidedLabel(m_pFrameLabel);
    TileLabel(m_pNameLabel, "NameLabel", 24, Qt::AlignLeft | Qt::AlignBottom);
    m_pSizeLabel = TileLabel(new QLabel(m_pFrameLabel), "SizeLabel", 24, Qt::AlignLeft | Qt::AlignTop);
    SetTileTextColour(m_pNameLabel);
    SetTileTextColour(m_pSizeLabel);
    Dim(m_pSizeLabel);

    m_pInfoButton = new QPushButton(m_pFrameLabel);
    m_pInfoButton->setObjectName(QStringLiteral("InfoButton"));
    m_pInfoButton->setFixedSize(Scaled(QSize(13, 13)));
    m_pInfoButton->setIconSize(Scaled(QSize(16, 16)));
    const QString info = ThemePicture(QStringLiteral("img_Info.png"));
    m_pInfoButton->setStyleSheet(
        TransparentButtonStyle()
        + QStringLiteral("QPushButton{border-image: url(%1);}QPushButton:hover { border-image: url(%1)}"
                         "QPushButton:pressed { border-image: url(%1);}QPushButton:checked { border-image: url(%1);}"
                         "QPushButton::menu-indicator{image:none;}")
              .arg(info));

    auto *texts = new QGridLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setRowMinimumHeight(0, Scaled(10));
    texts->addWidget(m_pNameLabel, 1, 0);
    texts->addWidget(m_pSizeLabel, 2, 0);

    QGridLayout *inner = InnerGrid();
    inner->setContentsMargins(0, 0, Scaled(10), 0);
    inner->setSpacing(Scaled(2));
    inner->addLayout(texts, 0, 3);
    inner->setColumnMinimumWidth(4, Scaled(5));
    inner->addWidget(m_pInfoButton, 0, 5);
    inner->setColumnMinimumWidth(6, Scaled(20));

    connect(this, &QPushButton::clicked, this, &CustomHardDriveButton::OnCustomHardDriveClicked);
    connect(m_pCheckButton, &QPushButton::clicked, this, &CustomHardDriveButton::OnBtnCustomHardDriveClicked);
}

CustomHardDriveButton::~CustomHardDriveButton() = default;

void CustomHardDriveButton::SetDiskId(const QString &diskId)
{
    m_diskId = diskId;
}

QString CustomHardDriveButton::GetDiskId() const
{
    return m_diskId;
}

void CustomHardDriveButton::OnCustomHardDriveClicked()
{
    CheckButtonFollowsTile();
    emit OnItemClicked(m_diskId);
}

void CustomHardDriveButton::OnBtnCustomHardDriveClicked()
{
    TileFollowsCheckButton();
    emit OnItemClicked(m_diskId);
}

void CustomHardDriveButton::OnMousePressed()
{
    emit MousePressed();
}

void CustomHardDriveButton::EmitEnter()
{
    emit OnMouseEnter(m_diskId);
}

void CustomHardDriveButton::EmitLeave()
{
    emit OnMouseLeave(m_diskId);
}

void CustomHardDriveButton::EmitPressed()
{
    emit MousePressed(m_diskId);
}

// --- CustomVolumeButton ------------------------------------------------------------------------

CustomVolumeButton::CustomVolumeButton(quint8 locationStyle, QWidget *parent)
    : KitTileButton(QSize(341, 57), QSize(293, 57), 10, false, 44, parent), m_locationStyle(locationStyle)
{
    setStyleSheet(kTileStyle);
    const Qt::Alignment leftCentred = Qt::AlignLeft | Qt::AlignVCenter;

    m_pNameLabel = new ElidedLabel(m_pFrameLabel);
    TileLabel(m_pNameLabel, "NameLabel", 16, leftCentred);
    m_pSpacerLabel = TileLabel(new QLabel(m_pFrameLabel), "SpacerLabel", 4, leftCentred);
    m_pDetailsLabel = TileLabel(new QLabel(m_pFrameLabel), "DetailsLabel", 14, leftCentred);
    m_pTitleLabel = TileLabel(new QLabel(m_pFrameLabel), "TitleLabel", 24, leftCentred);
    m_pTitleLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pDescriptionLabel = TileLabel(new QLabel(m_pFrameLabel), "DescriptionLabel", 24, leftCentred);
    m_pDescriptionLabel->setFont(QFont(QStringLiteral("Roboto"), 9));
    for (QLabel *label : {static_cast<QLabel *>(m_pNameLabel), m_pSpacerLabel, m_pDetailsLabel, m_pTitleLabel,
                          m_pDescriptionLabel})
        SetTileTextColour(label);

    QGridLayout *inner = InnerGrid();
    inner->setContentsMargins(0, 0, Scaled(10), 0);
    inner->setSpacing(Scaled(2));
    if (m_locationStyle == 1) {
        m_pNameLabel->hide();
        m_pSpacerLabel->hide();
        m_pDetailsLabel->hide();
        Dim(m_pDescriptionLabel);
        auto *texts = new QGridLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->setRowMinimumHeight(0, Scaled(1));
        texts->addWidget(m_pTitleLabel, 1, 0);
        texts->addWidget(m_pDescriptionLabel, 2, 0);
        inner->addLayout(texts, 0, 3);
    } else {
        m_pTitleLabel->hide();
        m_pDescriptionLabel->hide();
        Dim(m_pDetailsLabel);
        auto *texts = new QVBoxLayout;
        texts->setContentsMargins(0, 0, 0, 0);
        texts->addWidget(m_pNameLabel);
        texts->addWidget(m_pSpacerLabel);
        texts->addWidget(m_pDetailsLabel);
        inner->addLayout(texts, 0, 3);
    }
    inner->setColumnMinimumWidth(4, Scaled(25));

    connect(this, &QPushButton::clicked, this, &CustomVolumeButton::OnCustomDriveClicked);
    connect(m_pCheckButton, &QPushButton::clicked, this, &CustomVolumeButton::OnBtnCustomDriveClicked);
}

CustomVolumeButton::~CustomVolumeButton() = default;

void CustomVolumeButton::SetVolumeId(const QString &volumeId)
{
    m_volumeId = volumeId;
}

QString CustomVolumeButton::GetVolumeId() const
{
    return m_volumeId;
}

void CustomVolumeButton::SetOpticalDrive(quint8 optical)
{
    m_optical = optical;
}

quint8 CustomVolumeButton::IsOpticalDrive() const
{
    return m_optical;
}

void CustomVolumeButton::SetOpticalDriveKey(quint64 key)
{
    m_opticalKey = key;
}

quint64 CustomVolumeButton::GetOpticalDriveKey() const
{
    return m_opticalKey;
}

void CustomVolumeButton::OnCustomDriveClicked()
{
    CheckButtonFollowsTile();
    emit OnItemClicked(m_volumeId);
}

void CustomVolumeButton::OnBtnCustomDriveClicked()
{
    TileFollowsCheckButton();
    emit OnItemClicked(m_volumeId);
}

void CustomVolumeButton::EmitEnter()
{
    emit OnMouseEnter(m_volumeId);
}

void CustomVolumeButton::EmitLeave()
{
    emit OnMouseLeave(m_volumeId);
}

void CustomVolumeButton::EmitPressed()
{
    emit MousePressed(m_volumeId);
}

// --- CustomWhatToRecoverButton ----------------------------------------------------------------

CustomWhatToRecoverButton::CustomWhatToRecoverButton(QWidget *parent)
    : KitTileButton(QSize(255, 57), QSize(200, 57), 5, false, 43, parent)
{
    m_pTextLabel = TileLabel(new QLabel(m_pFrameLabel), "TextLabel", 57, Qt::AlignLeft | Qt::AlignVCenter);

    QGridLayout *inner = InnerGrid();
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(m_pTextLabel, 0, 3);

    connect(this, &QPushButton::clicked, this, &CustomWhatToRecoverButton::OnCustomWhatToRecoverClicked);
    connect(m_pCheckButton, &QPushButton::clicked, this,
            &CustomWhatToRecoverButton::OnBtnCustomWhatToRecoverClicked);
}

CustomWhatToRecoverButton::~CustomWhatToRecoverButton() = default;

void CustomWhatToRecoverButton::OnCustomWhatToRecoverClicked()
{
    CheckButtonFollowsTile();
    emit OnItemClicked();
}

void CustomWhatToRecoverButton::OnBtnCustomWhatToRecoverClicked()
{
    TileFollowsCheckButton();
    emit OnItemClicked();
}

void CustomWhatToRecoverButton::EmitEnter()
{
    emit OnMouseEnter();
}

void CustomWhatToRecoverButton::EmitLeave()
{
    emit OnMouseLeave();
}

void CustomWhatToRecoverButton::EmitPressed()
{
    emit MousePressed();
}
