#include "ui/results/SavingMainWindow.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/MsgIconKind.h"
#include "ui/kit/KitStyles.h"
#include "ui/results/SavingSettingsWindow.h"
#include "ui/setup/SetupPageFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>

std::function<QString()> QSavingMainWindow::FolderPickerStandIn;
std::function<void(QWidget *)> QSavingMainWindow::OptionsStandIn;

namespace {

GeometryRow Row(LanguageSet languages, QRect label, QRect options)
{
    return {languages,
            QSize(503, 203),
            {{"m_pBackgroundFrame", QRect(0, 0, 503, 203), false},
             {"m_pTitleLabel", QRect(0, 0, 503, 30), false},
             {"ImageLabel", QRect(14, 55, 66, 66), false},
             {"DestinationLineEdit", QRect(95, 86, 286, 16), false},
             {"BrowseButton", QRect(388, 84, 103, 20), true},
             {"StartZozozudiButton", QRect(276, 148, 103, 20), true},
             {"CloseButton", QRect(388, 148, 103, 20), true},
             {"DestinationLabel", label, false},
             {"AdvancedSettingsButton", options, true}}};
}

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        Row(LangEN, QRect(95, 54, 334, 21), QRect(95, 148, 96, 20)),
        Row(LangDE, QRect(95, 40, 395, 39), QRect(95, 148, 114, 20)),
        Row(LangFR, QRect(95, 42, 395, 37), QRect(95, 148, 97, 20)),
        Row(LangIT, QRect(95, 42, 397, 37), QRect(95, 148, 88, 20)),
        Row(LangES, QRect(95, 46, 393, 39), QRect(95, 148, 96, 20)),
        Row(LangJA, QRect(95, 46, 360, 41), QRect(95, 148, 104, 20)),
        Row(LangCN | LangKO, QRect(95, 54, 334, 21), QRect(94, 148, 70, 20)),
        Row(LangDU, QRect(95, 54, 334, 21), QRect(95, 148, 86, 20)),
        Row(LangBR | LangHI, QRect(95, 54, 334, 21), QRect(95, 148, 90, 20)),
    };
    return table;
}

bool EnglishInterface()
{
    for (const quint8 flag : gApp.LanguageFlags)
        if (flag)
            return false;
    return true;
}

QString LinkStyle()
{
    const char *colour = gApp.Theme == ThemeVibrant ? "#00D7FF" : gApp.Theme == ThemeDark ? "#67C2FF" : "#026FF3";
    return QStringLiteral("QPushButton{background-color: transparent; border: 0px;color:%1;border-radius: 0px;}"
                          "QPushButton:pressed{border:none;}QToolTip{color: #000000;background-color:#FFFFFF;"
                          "border-radius: 0px;}")
        .arg(QLatin1String(colour));
}

QString FieldStyle()
{
    const bool light = gApp.Theme != ThemeVibrant && gApp.Theme != ThemeDark;
    const char *border = gApp.Theme == ThemeVibrant ? "#91818D" : gApp.Theme == ThemeDark ? "#6E6E6E" : "#444444";
    return QStringLiteral("QLineEdit{background-color: transparent;}QLineEdit{ border:1px solid %1;border-radius: "
                          "4px;color:%2}QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}"
                          "QMenu {background-color:#FFFFFF;color:#000000;}QMenu::item:disabled{background-color:"
                          "#FFFFFF;color:#808080;}")
        .arg(QLatin1String(border), QLatin1String(light ? "#000000" : "#FFFFFF"));
}

} // namespace

QSavingMainWindow::QSavingMainWindow(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, "SavingDlg", parent)
{
    const QFont roboto(QStringLiteral("Roboto"), 10);
    DestinationLabel = AddLabel(m_pBackgroundFrame, "DestinationLabel");
    DestinationLabel->setFont(roboto);
    DestinationLabel->setWordWrap(true);
    ImageLabel = AddLabel(m_pBackgroundFrame, "ImageLabel");
    ImageLabel->setScaledContents(true);
    DestinationLineEdit = new QLineEdit(m_pBackgroundFrame);
    DestinationLineEdit->setObjectName(QStringLiteral("DestinationLineEdit"));
    DestinationLineEdit->setFont(roboto);
    DestinationLineEdit->setFrame(false);
    StartZozozudiButton = AddButton(m_pBackgroundFrame, "StartZozozudiButton", true);
    CloseButton = AddButton(m_pBackgroundFrame, "CloseButton", true);
    BrowseButton = AddButton(m_pBackgroundFrame, "BrowseButton", false);
    AdvancedSettingsButton = AddButton(m_pBackgroundFrame, "AdvancedSettingsButton", true);
    QFont underlined = roboto;
    underlined.setUnderline(true);
    AdvancedSettingsButton->setFont(underlined);
    AdvancedSettingsButton->setFlat(false);
    RetranslateForm();
    connect(StartZozozudiButton, &QPushButton::clicked, this, &QSavingMainWindow::OnSave);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    setMouseTracking(true);
    StartZozozudiButton->setStyleSheet(ActionButtonStyle());
    BrowseButton->setStyleSheet(BackButtonStyle());
    CloseButton->setStyleSheet(BackButtonStyle());
    AdvancedSettingsButton->setStyleSheet(LinkStyle());
    SetThemePicture(ImageLabel, QStringLiteral("img_Information.png"));
    connect(BrowseButton, &QPushButton::clicked, this, &QSavingMainWindow::OnBrowsePath);
    connect(AdvancedSettingsButton, &QPushButton::clicked, this, &QSavingMainWindow::OnAdvanceSettings);
    DestinationLineEdit->setStyleSheet(FieldStyle());
    SetWindowTextColor(DestinationLabel, ContentTextColor());
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId);
    SetTranslucent({ImageLabel, DestinationLabel, m_pTitleLabel});
    FinishFrame();
}

void QSavingMainWindow::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void QSavingMainWindow::RetranslateForm()
{
    const char *context = "SavingDlg";
    DestinationLabel->setText(QCoreApplication::translate(context, "Select Destination path and click 'Save'."));
    StartZozozudiButton->setText(QCoreApplication::translate(context, "Save"));
    CloseButton->setText(QCoreApplication::translate(context, "Cancel"));
    BrowseButton->setText(QCoreApplication::translate(context, "Browse..."));
    AdvancedSettingsButton->setText(QCoreApplication::translate(context, "More Options"));
}

QString QSavingMainWindow::TitleAfterLanguageChange() const
{
    return tr("Recover");
}

QString QSavingMainWindow::PickFolder()
{
    if (FolderPickerStandIn)
        return FolderPickerStandIn();
    // The system's picker in English; a picker drawn here in every other
    // language, so its texts follow the translation.
    if (EnglishInterface()) {
        QFileDialog system(nullptr, tr("Open Directory"), QDir::homePath(), QString());
        system.setAcceptMode(QFileDialog::AcceptOpen);
        system.setFileMode(QFileDialog::Directory);
        system.setOption(QFileDialog::ShowDirsOnly, true);
        return RunSystemFileDialog(system);
    }
    QFileDialog dialog(nullptr, tr("Open Directory"),
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QString());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    ApplyThemedFileDialogLook(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().first();
    return {};
}

void QSavingMainWindow::OnBrowsePath()
{
    const QString folder = PickFolder();
    DestinationLineEdit->setText(folder);
    DestinationLineEdit->setToolTip(folder);
}

QString QSavingMainWindow::TypedFolder(const QString &text)
{
    const QString path = QDir::fromNativeSeparators(text.trimmed());
    const QFileInfo info(path);
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || (info.exists() && !info.isDir()))
        return {};
    return path;
}

// The field takes a typed folder as well as a picked one. Save checks it:
// an empty field, a relative path or the path of something that is not a
// folder keeps the dialog open with a sentence, so files never land in an
// unexpected place. A folder not made yet is made by the run.
void QSavingMainWindow::OnSave()
{
    const QString folder = TypedFolder(DestinationLineEdit->text());
    if (folder.isEmpty()) {
        StartZozozudiButton->setChecked(false);
        const QString typed = DestinationLineEdit->text().trimmed();
        const QString text = typed.isEmpty() ? tr("Choose a valid destination to save data.")
                                             : tr("\"%1\" is not a folder given by its full path. Choose a valid "
                                                  "destination to save data.")
                                                   .arg(typed);
        gApp.ShowSmallMessageDlg(MsgIconInformation, tr("Invalid Destination"), text, 1, geometry(), this);
        DestinationLineEdit->setFocus();
        return;
    }
    if (folder != DestinationLineEdit->text())
        DestinationLineEdit->setText(folder);
    StartZozozudiButton->setChecked(true);
    accept();
}

void QSavingMainWindow::OnAdvanceSettings()
{
    if (OptionsStandIn) {
        OptionsStandIn(this);
        return;
    }
    RunSavingSettingsWindow(gApp.GetCurrentPageId(), this);
}
