/*
 * Builds the page once in its constructor and afterwards changes just what the language or the
 * theme affects. The constructor creates the labels, stacks them in a grid on the background label
 * and then runs the three steps that later updates reuse: texts, theme look and label sizes. A
 * language change arrives through changeEvent and repeats the texts and sizes; a theme change has
 * no handler here, so SetThemeIcons must be called from outside.
 */
#include "raid_vm/RAIDMainPageWdgt.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "raid_vm/SourcePageLook.h"
#include "ui/kit/PageShell.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>

using namespace source_page;

RAIDMainPageWdgt::RAIDMainPageWdgt(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RAIDMainPageWidget"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    m_pBackgroundLabel = new QLabel(this);

    m_pPictureLabel = new QLabel(m_pBackgroundLabel);
    m_pPictureLabel->setFixedSize(Scaled(256), Scaled(256));
    m_pPictureLabel->setScaledContents(true);

    m_pTitleLabel = new QLabel(m_pBackgroundLabel);
    m_pTitleLabel->setFont(QFont(QStringLiteral("Roboto"), 16));
    m_pTitleLabel->setAlignment(Qt::AlignCenter);

    m_pDescriptionLabel = new QLabel(m_pBackgroundLabel);
    m_pDescriptionLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pDescriptionLabel->setWordWrap(true);
    m_pDescriptionLabel->setAlignment(Qt::AlignCenter);
    // The effect fades the whole label to half strength, so the description shares the grey set in
    // SetThemeIcons yet looks weaker than the title. The label owns the effect.
    auto *dim = new QGraphicsOpacityEffect(m_pDescriptionLabel);
    dim->setOpacity(0.5);
    m_pDescriptionLabel->setGraphicsEffect(dim);

    for (QLabel *label : {m_pPictureLabel, m_pTitleLabel, m_pDescriptionLabel})
        label->setAttribute(Qt::WA_TranslucentBackground);

    auto *inner = new QGridLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    // Rows 0 and 6 share the free height equally and so centre the picture and texts, while row 7
    // keeps 60 scaled pixels empty below them. The block therefore sits 30 scaled pixels above the
    // middle of the grid.
    inner->setRowStretch(0, 1);
    inner->addWidget(m_pPictureLabel, 1, 0, Qt::AlignCenter);
    inner->setRowMinimumHeight(2, Scaled(10));
    inner->addWidget(m_pTitleLabel, 3, 0, Qt::AlignCenter);
    inner->setRowMinimumHeight(4, Scaled(10));
    inner->addWidget(m_pDescriptionLabel, 5, 0, Qt::AlignCenter);
    inner->setRowStretch(6, 1);
    inner->setRowMinimumHeight(7, Scaled(60));

    m_pMaximizedSpacer = CreateMaximizedSpacer(m_pBackgroundLabel);
    m_pMaximizedSpacer->setFixedHeight(Scaled(1));
    PlaceOnBackground(this, m_pBackgroundLabel, m_pMaximizedSpacer, inner);

    RetranslatePage();
    SetThemeIcons();
    SetLabelSizes();
}

void RAIDMainPageWdgt::RetranslatePage()
{
    m_pTitleLabel->setText(tr("RAID Recovery"));
    m_pDescriptionLabel->setText(
        tr("Recover data from RAID 0, RAID 5 and RAID 6. Connect the storage drives of the RAID configuration to "
           "your computer without the RAID Controller card and proceed with recovery process."));
}

void RAIDMainPageWdgt::SetThemeIcons()
{
    const int grey = gApp.Theme == ThemeLight ? 80 : 255;
    for (QLabel *label : {m_pPictureLabel, m_pTitleLabel, m_pDescriptionLabel})
        SetGrey(label, grey);
    m_pPictureLabel->setPixmap(QPixmap(ThemePictureFolder() + QStringLiteral("img_RAIDHome.png")));
}

void RAIDMainPageWdgt::SetLabelSizes()
{
    const int language = ActiveLanguage();
    // These languages get a title 300 instead of 200 units wide. The size is fixed, so a longer
    // title does not widen its label.
    const bool wide = language == LanguageDE || language == LanguageFR || language == LanguageCN
                      || language == LanguageKO || language == LanguageBR;
    m_pTitleLabel->setFixedSize(Scaled(wide ? 300 : 200), Scaled(30));
    m_pDescriptionLabel->setFixedSize(Scaled(600), Scaled(70));
}

void RAIDMainPageWdgt::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        RetranslatePage();
        SetLabelSizes();
    }
    QWidget::changeEvent(event);
}
