#include "forensic/HashTitlePage.h"

#include "core/GlobalApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>

namespace {

int ScaledPixels(int design)
{
    return int(float(design) * gApp.UiScale);
}

} // namespace

HashTitlePage::HashTitlePage(const char *formName, const char *title, const char *description, QWidget *parent)
    : QMainWindow(parent), m_title(title), m_description(description)
{
    // A page inside the main window, not a window of its own.
    setWindowFlags(Qt::Widget);
    // The form: its size and the central frame the title area replaces.
    setObjectName(QLatin1String(formName));
    resize(1050, 553);
    setMinimumSize(1050, 553);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    auto *frame = new QFrame(central);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setGeometry(0, 0, 731, 512);
    frame->setMinimumSize(731, 512);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    setCentralWidget(central);
    setWindowTitle(QString());
}

void HashTitlePage::BuildTitleArea()
{
    m_pTitleLabel = new QLabel;
    m_pTitleLabel->setObjectName(QStringLiteral("TitleLabel"));
    m_pTitleLabel->setFont(QFont(QStringLiteral("Roboto"), 16));
    m_pTitleLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pTitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pTitleLabel->setAlignment(Qt::AlignCenter);
    auto *titleRow = new QGridLayout;
    titleRow->addWidget(m_pTitleLabel, 0, 0);
    titleRow->setColumnStretch(1, 1);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);

    m_pDescriptionLabel = new QLabel;
    m_pDescriptionLabel->setObjectName(QStringLiteral("DescriptionLabel"));
    m_pDescriptionLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pDescriptionLabel->setWordWrap(true);
    m_pDescriptionLabel->setFixedHeight(ScaledPixels(30));
    m_pDescriptionLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    Retranslate();

    m_pContentGrid = new QGridLayout;
    m_pContentGrid->setRowMinimumHeight(0, ScaledPixels(30));
    m_pContentGrid->setRowStretch(0, 0);
    m_pContentGrid->addLayout(titleRow, 1, 0);
    m_pContentGrid->setRowMinimumHeight(2, ScaledPixels(10));
    m_pContentGrid->setRowStretch(2, 0);
    m_pContentGrid->addWidget(m_pDescriptionLabel, 3, 0);
    m_pContentGrid->setRowStretch(4, 1);
    m_pContentGrid->setRowMinimumHeight(5, ScaledPixels(40));
    m_pContentGrid->setRowStretch(5, 0);
    m_pContentGrid->setContentsMargins(0, 0, 0, 0);
    m_pContentGrid->setSpacing(0);

    m_pMaximizedSpacer = new QLabel(this);
    m_pMaximizedSpacer->setObjectName(QStringLiteral("MaximizedSpacer"));
    m_pMaximizedSpacer->setFixedHeight(int(gApp.UiScale));
    m_pMaximizedSpacer->setFixedWidth(ScaledPixels(30));
    m_pMaximizedSpacer->setAttribute(Qt::WA_TranslucentBackground);
    m_pMaximizedSpacer->hide();

    auto *outer = new QGridLayout;
    outer->setColumnMinimumWidth(0, ScaledPixels(260));
    outer->setColumnStretch(0, 0);
    outer->addWidget(m_pMaximizedSpacer, 0, 1);
    outer->addLayout(m_pContentGrid, 0, 2);
    outer->setColumnMinimumWidth(3, ScaledPixels(40));
    outer->setColumnStretch(3, 0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_pBackgroundLabel = new QLabel(this);
    m_pBackgroundLabel->setObjectName(QStringLiteral("BackgroundLabel"));
    m_pBackgroundLabel->setScaledContents(true);
    m_pBackgroundLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pBackgroundLabel->setLayout(outer);
    setCentralWidget(m_pBackgroundLabel);
    setAttribute(Qt::WA_TranslucentBackground);
}

void HashTitlePage::Retranslate()
{
    const char *context = metaObject()->className();
    m_pTitleLabel->setText(QCoreApplication::translate(context, m_title));
    m_pDescriptionLabel->setText(QCoreApplication::translate(context, m_description));
}

void HashTitlePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange && m_pTitleLabel) {
        setWindowTitle(QString());
        Retranslate();
    }
    QWidget::changeEvent(event);
}
