#include "ui/kit/CustomBrowseButton.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"

#include <QGridLayout>
#include <QLabel>

CustomBrowseButton::CustomBrowseButton(int style, int type, QWidget *parent)
    : QPushButton(parent), m_style(style), m_type(type)
{
    InitButton();
    connect(this, &QPushButton::clicked, this, &CustomBrowseButton::OnBrowseButtonClicked);
}

void CustomBrowseButton::InitButton()
{
    setFlat(true);
    m_pIcon = new QLabel(this);
    m_pIcon->setFixedSize(Scaled(28), Scaled(28));
    m_pIcon->setScaledContents(true);
    m_pIcon->setAttribute(Qt::WA_TranslucentBackground);
    m_pIcon->setAlignment(Qt::AlignCenter);
    m_pCaption = new QLabel(this);
    m_pCaption->setFixedHeight(Scaled(20));
    m_pCaption->setAttribute(Qt::WA_TranslucentBackground);
    m_pCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, Scaled(10), 0);
    grid->setSpacing(Scaled(2));
    grid->addWidget(m_pIcon, 0, 1);
    grid->addWidget(m_pCaption, 0, 2);
}

QString CustomBrowseButton::PicturePath(bool hover) const
{
    static const char *const names[3] = {"SelectFile", "SelectFolder", "Remove"};
    const int type = m_type >= 0 && m_type <= 2 ? m_type : 0;
    QString folder = QStringLiteral(":/images/Forensic/Light/");
    QString prefix;
    if (gApp.Theme == ThemeVibrant) {
        folder = QStringLiteral(":/images/Forensic/Rainbow/");
        if (m_style == 10)
            prefix = QStringLiteral("Hash");
    } else if (gApp.Theme == ThemeDark) {
        folder = QStringLiteral(":/images/Forensic/Dark/");
    }
    return folder + QStringLiteral("img_") + prefix + QLatin1String(names[type])
        + (hover ? QStringLiteral("Dark.png") : QStringLiteral(".png"));
}

void CustomBrowseButton::OnBrowseButtonClicked() { emit OnItemClicked(unsigned(m_type)); }

void CustomBrowseButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    emit MousePressed();
}

void CustomBrowseButton::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    if (!isEnabled())
        return;
    m_pIcon->setPixmap(QPixmap(PicturePath(true)));
    emit OnMouseEnter();
}

void CustomBrowseButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    if (!isEnabled())
        return;
    m_pIcon->setPixmap(QPixmap(PicturePath(false)));
    emit OnMouseLeave();
}
