#include "ui/setup/RefusedDisksNotice.h"

#include "core/GlobalApp.h"
#include "disk/DriveList.h"
#include "platform/AdministratorStart.h"
#include "ui/kit/KitGeometry.h"
#include "ui/setup/SetupPictures.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>

#include <unistd.h>

RefusedDisksNotice::RefusedDisksNotice(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RefusedDisksNotice"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_pTextLabel = new QLabel(this);
    m_pTextLabel->setObjectName(QStringLiteral("RefusedDisksLabel"));
    m_pTextLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pTextLabel->setWordWrap(true);
    m_pTextLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_pStartButton = new QPushButton(this);
    m_pStartButton->setObjectName(QStringLiteral("StartAsAdministratorButton"));
    m_pStartButton->setFont(QFont(QStringLiteral("Roboto"), 10));
    m_pStartButton->setCursor(Qt::PointingHandCursor);
    m_pStartButton->setFixedHeight(Scaled(28));
    m_start = new platform::AdministratorStart(this);
    QuitProgram = [] { QCoreApplication::quit(); };

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Scaled(4), Scaled(6), 0, Scaled(6));
    row->setSpacing(Scaled(12));
    row->addWidget(m_pTextLabel, 1);
    row->addWidget(m_pStartButton, 0, Qt::AlignVCenter);

    connect(m_pStartButton, &QPushButton::clicked, this, &RefusedDisksNotice::OnStart);
    connect(m_start, &platform::AdministratorStart::Started, this, [this] {
        if (QuitProgram)
            QuitProgram();
    });
    connect(m_start, &platform::AdministratorStart::Failed, this, [this](const QString &why) {
        m_waiting = false;
        m_failure = why;
        Retranslate();
    });
    ApplyLook();
    Retranslate();
    hide();
}

RefusedDisksNotice::~RefusedDisksNotice() = default;

void RefusedDisksNotice::PlaceIn(QGridLayout *sectionGrid)
{
    sectionGrid->addWidget(this, sectionGrid->rowCount(), 0);
}

void RefusedDisksNotice::Refresh()
{
    {
        QMutexLocker lock(&DriveListBuildLock());
        m_refused = RefusedDiskCount();
    }
    ApplyLook();
    Retranslate();
    setVisible(m_refused > 0);
}

void RefusedDisksNotice::ApplyLook()
{
    const bool dark = gApp.Theme == ThemeVibrant || gApp.Theme == ThemeDark;
    SetLabelTextColour(m_pTextLabel, dark ? QColor(255, 255, 255) : QColor(80, 80, 80));
    m_pStartButton->setStyleSheet(
        QStringLiteral("QPushButton{color: #FFFFFF; background-color: #2A7AE2; border: none; border-radius: 3px; "
                       "padding: 0px 14px;} QPushButton:hover{background-color: #1F63BD;} "
                       "QPushButton:disabled{background-color: #8AA9D6;}"));
}

void RefusedDisksNotice::Retranslate()
{
    const bool administrator = ::geteuid() == 0;
    QString text = RefusedDisksSentence(m_refused, administrator);
    if (m_waiting)
        text += QLatin1Char(' ') + tr("Waiting for the administrator's password...");
    else if (!m_failure.isEmpty())
        text += QLatin1Char(' ') + m_failure;
    m_pTextLabel->setText(text);
    m_pStartButton->setText(tr("Start as Administrator"));
    m_pStartButton->setVisible(!administrator);
    m_pStartButton->setEnabled(!m_waiting);
}

void RefusedDisksNotice::OnStart()
{
    m_failure.clear();
    m_waiting = m_start->StartThisProgram();
    Retranslate();
}

void RefusedDisksNotice::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}
