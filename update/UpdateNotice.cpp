/*
 * Turns the stored result of the last check into a message with two ways out. The constructor
 * takes its text from LastCheckResult, so the result must be filled in before the notice is made.
 * Update hides the notice and hands over to a download dialog that is its child; Cancel hides it
 * and tells the host that the check is over. Neither path deletes the notice.
 */
#include "update/UpdateNotice.h"

#include "update/InstallerDownload.h"
#include "update/UpdateChecker.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace update {

QString QShowUpdate::UpdateText()
{
    const UpdateCheckResult &result = LastCheckResult();
    if (result.MinorUpdateFound)
        return tr("A new minor update ") + result.LatestUpdateVersion
               + tr(" is available. Click Update to proceed further.");
    if (result.MajorReleaseFound)
        return tr("A new major release ") + result.LatestMajorVersion
               + tr(" is available. Click Update to proceed further.");
    return QString();
}

QShowUpdate::QShowUpdate(const UpdateHost &host, QWidget *parent) : UpdateDialog(host, "ShowUpdateAvail", parent)
{
    // The picture is made before the heading, text and buttons, so those siblings are stacked
    // above it.
    label_2 = AddLabel("label_2", QRect(0, 30, 490, 355), 0);
    SetPicture(label_2);
    label = AddLabel("label", QRect(150, 40, 351, 54), 11, true);
    label->setWordWrap(true);
    label->setText(QLatin1String(ValuesOf(host.program).displayName));
    textEdit = new QTextEdit(m_pBackgroundFrame);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textEdit->setGeometry(150, 100, 322, 137);
    textEdit->setReadOnly(true);
    textEdit->setFont(m_font);
    textEdit->setStyleSheet(QStringLiteral("QTextEdit{background-color: transparent;border:1px solid #919191;"
                                           "border-radius: 4px;}"));
    const QString text = UpdateText();
    if (!text.isEmpty())
        textEdit->append(text);
    const auto button = [this](QPushButton *&made, const char *name, const QString &text, const QRect &geometry) {
        made = new QPushButton(text, m_pBackgroundFrame);
        made->setObjectName(QLatin1String(name));
        made->setGeometry(geometry);
        made->setFont(m_font);
        // Keeps QDialog from making the button a default button that Enter would press.
        made->setAutoDefault(false);
    };
    // The Italian "Update" needs a wider button.
    const bool italian = host.languageCode == QLatin1String("IT");
    // Both widths end at x = 369 (216 + 153 and 266 + 103), which leaves 9 pixels before Cancel at
    // 378.
    button(UpdateButton, "UpdateButton", QString(), italian ? QRect(216, 340, 153, 20) : QRect(266, 340, 103, 20));
    button(CancelButton, "CancelButton", QString(), QRect(378, 340, 103, 20));
    connect(UpdateButton, &QPushButton::clicked, this, &QShowUpdate::DownloadApp);
    connect(CancelButton, &QPushButton::clicked, this, &QShowUpdate::CancelDownload);
    // The base constructor made the title strip first, so it lies below the widgets added since
    // until it is raised.
    m_pTitleLabel->raise();
    // The order matters: FinishFrame creates the title label that Retranslate writes to, and it
    // moves the dialog to the screen's centre, which PlaceOnHost then overrides.
    FinishFrame(QString());
    Retranslate();
    PlaceOnHost();
}

// The message stays as the check wrote it.
void QShowUpdate::Retranslate()
{
    UpdateButton->setText(tr("Update"));
    CancelButton->setText(tr("Cancel"));
    TitleText()->setText(tr("Update"));
}

void QShowUpdate::DownloadApp()
{
    // The pointer is not reset here, so one notice opens at most one download dialog.
    if (m_download)
        return;
    m_download = new QDownloadApp(m_host, this);
    hide();
    m_download->show();
}

void QShowUpdate::CancelDownload()
{
    hide();
    if (m_host.checkEnded)
        m_host.checkEnded();
}

} // namespace update
