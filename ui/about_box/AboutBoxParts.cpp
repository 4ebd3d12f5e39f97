#include "ui/about_box/AboutBoxParts.h"

#include "platform/LinkOpener.h"
#include "platform/SystemInfo.h"
#include "platform/WindowsVersion.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QUrl>

namespace aboutbox {

namespace {

const char *const kCodes[10] = {"DE", "FR", "IT", "ES", "JA", "CN", "KO", "DU", "BR", "HI"};

bool IsWebLinkText(const QString &text)
{
    return platform::IsWebLink(QUrl(text, QUrl::StrictMode));
}

} // namespace

DpiClass ClassOfScale(float scale)
{
    const float rounded = QString::number(double(scale), 'g', 6).toFloat();
    if (rounded == 1.0f)
        return DpiClass::Dpi96;
    if (rounded == 1.25f)
        return DpiClass::Dpi120;
    if (rounded >= 1.5f)
        return DpiClass::Dpi144;
    return DpiClass::None;
}

QString LanguageCode(const LanguageFlags &flags)
{
    for (size_t i = 0; i < flags.size(); ++i) {
        if (flags[i])
            return QLatin1String(kCodes[i]);
    }
    return QStringLiteral("EN");
}

void SetLanguage(LanguageFlags &flags, const QString &code)
{
    flags.fill(0);
    for (size_t i = 0; i < flags.size(); ++i) {
        if (code == QLatin1String(kCodes[i]))
            flags[i] = 1;
    }
}

QString SupportLinkText(const QString &name, const QString &link)
{
    if (IsWebLinkText(link))
        return QStringLiteral("<a href=\"%1\">%2</a>").arg(link.toHtmlEscaped(), name.toHtmlEscaped());
    return QStringLiteral("<a>%1</a>").arg(name.toHtmlEscaped());
}

bool OpenSupportLink(const QString &link)
{
    if (!IsWebLinkText(link))
        return false;
    platform::Links().Open(QUrl(link, QUrl::StrictMode));
    return true;
}

void OpenLicence(const QString &programFolder, const QString &languageCode)
{
    platform::Links().Open(
        QUrl::fromLocalFile(programFolder + QStringLiteral("/Eula_") + languageCode + QStringLiteral(".pdf")));
}

void FillSystemRows(QLabel *systemLabel, QLabel *versionLabel)
{
    const platform::SystemRows rows = platform::CurrentSystemRows(platform::System());
    systemLabel->setText(rows.system);
    versionLabel->setText(rows.version);
}

QString ButtonStyle(const QString &picture)
{
    return QStringLiteral("QPushButton{border-image: url(%1)}QPushButton:hover { border-image: url(%1)}"
                          "QPushButton:pressed { border-image: url(%1);}")
        .arg(picture);
}

void SetBlackText(QWidget *widget)
{
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, QColor(0, 0, 0));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    widget->setPalette(palette);
}

QGridLayout *BareGrid(QWidget *owner)
{
    auto *grid = owner ? new QGridLayout(owner) : new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

BoxFrames BuildBoxFrames(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("AboutDialog"));
    dialog->setWindowModality(Qt::ApplicationModal);
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Base, QColor(253, 253, 253));
    palette.setColor(QPalette::Window, QColor(253, 253, 253));
    dialog->setPalette(palette);

    BoxFrames box{new QFrame(dialog), new QLabel(dialog), new QFrame(dialog)};
    box.mainFrame->setObjectName(QStringLiteral("MainFrame"));
    box.mainFrame->setFrameShape(QFrame::Box);
    box.mainFrame->setFrameShadow(QFrame::Plain);
    QPalette framePalette = box.mainFrame->palette();
    framePalette.setColor(QPalette::WindowText, QColor(150, 150, 150));
    framePalette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    box.mainFrame->setPalette(framePalette);
    box.picture->setObjectName(QStringLiteral("LabelPixmap"));
    box.picture->setScaledContents(true);
    box.panel->setObjectName(QStringLiteral("frame"));
    box.panel->setAutoFillBackground(true);
    QPalette fill = box.panel->palette();
    fill.setColor(QPalette::Base, QColor(243, 243, 243));
    fill.setColor(QPalette::Window, QColor(243, 243, 243));
    box.panel->setPalette(fill);
    return box;
}

QLabel *PanelLabel(QFrame *panel, const char *name, int points, int weight)
{
    auto *label = new QLabel(panel);
    label->setObjectName(QLatin1String(name));
    label->setFont(QFont(QStringLiteral("Segoe UI"), points, weight));
    return label;
}

} // namespace aboutbox
