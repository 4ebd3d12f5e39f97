#include "lab/LabDialog.h"

#include "core/LanguageValues.h"
#include "platform/LinkOpener.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QUrl>

LabDialog::LabDialog(int pageId, const char *formName, const char *titleKey, const QVector<GeometryRow> &geometry,
                     QWidget *parent)
    : KitDialog(pageId, DragArea::TitleStrip, formName, parent), m_titleKey(titleKey), m_geometry(geometry)
{
}

void LabDialog::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(m_geometry));
}

QString LabDialog::LabTitle() const
{
    const QString title = ReadProductKeyLanguageValue(QLatin1String(m_titleKey));
    return title.isEmpty() ? QCoreApplication::translate(metaObject()->className(), "Vorlith Laboratory Services")
                           : title;
}

void LabDialog::FinishLabFrame(bool scaledTitle, int vibrantFixed)
{
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    SetupTitleBar(LabTitle(), scaledTitle ? Scaled(30) : 30);
    SetBackground(m_pageId, vibrantFixed);
    FinishFrame();
}

void LabDialog::OpenLabLink(const QString &key) const
{
    const QString value = ReadProductKeyLanguageValue(key);
    if (value.isEmpty())
        return;
    // The installation's value as it stands; only web pages go out.
    const QUrl link(value, QUrl::TolerantMode);
    if (platform::IsWebLink(link))
        platform::Links().Open(link);
}

QString LabDialog::ServiceText(const QString &textKey, const QString &callKey, const QString &sentence,
                               const QString &callUs)
{
    const QString text = ReadProductKeyLanguageValue(textKey);
    if (!text.isEmpty())
        return text;
    const QString call = ReadProductKeyLanguageValue(callKey);
    return call.isEmpty() ? sentence : sentence + QStringLiteral(" \n") + callUs + call;
}

QLabel *LabDialog::AddLabPicture(const char *name)
{
    QLabel *label = AddLabel(m_pBackgroundFrame, name);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    label->setScaledContents(false);
    label->setPixmap(QPixmap(QStringLiteral(":/images/Resources/img_BigLabService.png")));
    return label;
}

QLabel *LabDialog::AddTextLabel(const char *name, int points, bool bold, Qt::Alignment alignment)
{
    QLabel *label = AddLabel(m_pBackgroundFrame, name);
    label->setFont(QFont(QStringLiteral("Roboto"), points, bold ? QFont::Bold : QFont::Normal));
    label->setAlignment(alignment);
    label->setWordWrap(true);
    return label;
}
