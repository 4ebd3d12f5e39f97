#include "signatures/editor/AddFileTypeWidget.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/PageShell.h"

#include <QEvent>
#include <QLabel>

namespace {

QString NoticeText() { return AddFileTypeWidget::tr("Adding file types is not available yet."); }

} // namespace

AddFileTypeWidget::AddFileTypeWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AddFileTypeWidget"));
    const QSize size(int(730.0f * gApp.UiScale), int(520.0f * gApp.UiScale));
    resize(size);
    BackgroundLabel = new QLabel(this);
    BackgroundLabel->setObjectName(QStringLiteral("AddFileTypeBackground"));
    BackgroundLabel->setGeometry(QRect(QPoint(0, 0), size));
    BackgroundLabel->setScaledContents(true);
    NoticeLabel = new QLabel(NoticeText(), this);
    NoticeLabel->setObjectName(QStringLiteral("NotAvailableNotice"));
    NoticeLabel->setGeometry(QRect(QPoint(0, 0), size));
    NoticeLabel->setAlignment(Qt::AlignCenter);
    NoticeLabel->setFont(QFont(QStringLiteral("Roboto"), 12));
    ApplyThemeBackground();
}

AddFileTypeWidget::~AddFileTypeWidget() = default;

void AddFileTypeWidget::ApplyThemeBackground()
{
    QString picture;
    switch (gApp.Theme) {
    case ThemeVibrant: picture = QStringLiteral(":/images/Res/Rainbow/img_AddFormatBackground.png"); break;
    case ThemeDark: picture = QStringLiteral(":/images/Res/Dark/img_AddFormatBackground.png"); break;
    case ThemeLight: picture = QStringLiteral(":/images/Res/Light/img_AddFormatBackground.png"); break;
    default: break;
    }
    BackgroundLabel->setPixmap(picture.isEmpty() ? QPixmap() : QPixmap(picture));
    DressNotAvailableNotice(NoticeLabel);
}

void AddFileTypeWidget::ResetToSampleFiles() {}

void AddFileTypeWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        NoticeLabel->setText(NoticeText());
    QWidget::changeEvent(event);
}
