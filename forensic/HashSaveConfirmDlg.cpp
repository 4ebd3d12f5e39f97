#include "forensic/HashSaveConfirmDlg.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/ThemedFileDialog.h"
#include "ui/results/ExportPlaceholders.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = [] {
        GeometryRow row{AllLanguages, QSize(519, 248), {}};
        row.places << WidgetPlace{"m_pBackgroundFrame", QRect(0, 0, 519, 248), true}
                   << WidgetPlace{"m_pTitleLabel", QRect(0, 0, 519, 30), false}
                   << WidgetPlace{"CenterFrame", QRect(1, 46, 518, 155), true}
                   << WidgetPlace{"ImageLabel", QRect(12, 16, 56, 56), true}
                   << WidgetPlace{"HashSaveOptionsFrame", QRect(79, 3, 439, 154), true}
                   << WidgetPlace{"ExportHashCheckBox", QRect(2, 8, 313, 20), true}
                   << WidgetPlace{"ExportHashDescLabel", QRect(25, 26, 401, 24), true}
                   << WidgetPlace{"PathLineEdit", QRect(25, 58, 364, 22), true}
                   << WidgetPlace{"BrowseButton", QRect(396, 58, 25, 22), true}
                   << WidgetPlace{"SaveHashInLogCheckBox", QRect(2, 90, 651, 20), true}
                   << WidgetPlace{"SaveHashInLogDescLabel", QRect(25, 108, 393, 24), true}
                   << WidgetPlace{"BottomFrame", QRect(5, 196, 515, 42), true}
                   << WidgetPlace{"ProceedButton", QRect(309, 12, 95, 20), true}
                   << WidgetPlace{"CancelButton", QRect(412, 12, 85, 20), true};
        return QVector<GeometryRow>{row};
    }();
    return table;
}

QFrame *AddFrame(QWidget *parent, const char *name)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

QCheckBox *AddCheckBox(QWidget *parent, const char *name)
{
    auto *box = new QCheckBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setFont(QFont(QStringLiteral("Roboto"), 10));
    return box;
}

// The colour of the page's dialog border (Vibrant), for the path field.
QString VibrantBorderColour(int pageId)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{6}")).match(gApp.GetDialogBorderStyle(pageId, false));
    return m.hasMatch() ? m.captured(0) : QStringLiteral("#9FA8DC");
}

bool Light() { return gApp.Theme != ThemeDark && gApp.Theme != ThemeVibrant; }

} // namespace

HashSaveConfirmDlg::HashSaveConfirmDlg(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::TitleStrip, "SaveHashConfirmDlg", parent)
{
    CenterFrame = AddFrame(m_pBackgroundFrame, "CenterFrame");
    ImageLabel = AddLabel(CenterFrame, "ImageLabel");
    HashSaveOptionsFrame = AddFrame(CenterFrame, "HashSaveOptionsFrame");
    ExportHashCheckBox = AddCheckBox(HashSaveOptionsFrame, "ExportHashCheckBox");
    ExportHashDescLabel = AddLabel(HashSaveOptionsFrame, "ExportHashDescLabel");
    ExportHashDescLabel->setFont(QFont(QStringLiteral("Roboto"), 9));
    PathLineEdit = new QLineEdit(HashSaveOptionsFrame);
    PathLineEdit->setObjectName(QStringLiteral("PathLineEdit"));
    PathLineEdit->setFont(QFont(QStringLiteral("Roboto"), 10));
    BrowseButton = new QPushButton(HashSaveOptionsFrame);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    SaveHashInLogCheckBox = AddCheckBox(HashSaveOptionsFrame, "SaveHashInLogCheckBox");
    SaveHashInLogDescLabel = AddLabel(HashSaveOptionsFrame, "SaveHashInLogDescLabel");
    SaveHashInLogDescLabel->setFont(QFont(QStringLiteral("Roboto"), 9));
    BottomFrame = AddFrame(m_pBackgroundFrame, "BottomFrame");
    ProceedButton = AddButton(BottomFrame, "ProceedButton", true);
    CancelButton = AddButton(BottomFrame, "CancelButton", true);
    RetranslateForm();
    for (QPushButton *button : {ProceedButton, CancelButton})
        connect(button, &QPushButton::clicked, this, &QDialog::accept);
    connect(BrowseButton, &QPushButton::clicked, this, &HashSaveConfirmDlg::OnBrowse);
    connect(ExportHashCheckBox, &QCheckBox::clicked, this, &HashSaveConfirmDlg::OnExportHashCheck);
    connect(SaveHashInLogCheckBox, &QCheckBox::clicked, this, &HashSaveConfirmDlg::OnSaveHashInLogCheck);

    SetWindowKind(WindowKind::Tool);
    SetThemePicture(ImageLabel, QStringLiteral("img_Information.png"));
    const QString pictures = ThemePictureFolder();
    const QString proceedText = Light() ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000");
    ProceedButton->setStyleSheet(
        QStringLiteral("QPushButton{background: transparent; border: none; border-radius: 0px; color: %2;"
                       "border-image: url(%1img_ActiveButton.png);}"
                       "QPushButton:hover, QPushButton:pressed, QPushButton:checked{"
                       "border-image: url(%1img_ActiveButtonHover.png);}"
                       "QPushButton:disabled{border-image: url(%1img_BackPage.png); color: #FFFFFF;}")
            .arg(pictures, proceedText));
    CancelButton->setStyleSheet(
        QStringLiteral("QPushButton{background: transparent; border: none; border-radius: 0px; color: #FFFFFF;"
                       "border-image: url(%1img_BackPage.png);}"
                       "QPushButton:hover, QPushButton:pressed, QPushButton:checked{"
                       "border-image: url(%1img_BackPageHover.png);}")
            .arg(pictures));
    BrowseButton->setStyleSheet(
        QStringLiteral("QPushButton{background: transparent; border: none; border-radius: 0px; color: %2;"
                       "border-image: url(%1img_Browse.png);}"
                       "QPushButton:hover, QPushButton:pressed, QPushButton:checked{"
                       "border-image: url(%1img_BrowseHover.png);}")
            .arg(pictures, proceedText));
    ApplyInputStyles();
    SetThemePalette();
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId);
    ApplyLanguageGeometry();
    FinishFrame();
}

void HashSaveConfirmDlg::ApplyInputStyles()
{
    QString border = QStringLiteral("#444444");
    QString text = QStringLiteral("#000000");
    if (gApp.Theme == ThemeDark) {
        border = QStringLiteral("#6E6E6E");
        text = QStringLiteral("#FFFFFF");
    } else if (gApp.Theme == ThemeVibrant) {
        border = VibrantBorderColour(m_pageId);
        text = QStringLiteral("#FFFFFF");
    }
    PathLineEdit->setStyleSheet(
        QStringLiteral("QLineEdit{background-color: transparent; border: 1px solid %1; border-radius: 4px; color: %2;}"
                       "QMenu{background-color: #FFFFFF; color: #000000;}"
                       "QMenu::item:disabled{color: #808080;}"
                       "QToolTip{color: #000000; background-color: #FFFFFF; border-radius: 0px;}")
            .arg(border, text));
    const QString checkSheet = FullCheckBoxStyle(16.0f);
    ExportHashCheckBox->setStyleSheet(checkSheet);
    SaveHashInLogCheckBox->setStyleSheet(checkSheet);
}

void HashSaveConfirmDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
    SetTranslucent({ImageLabel, BottomFrame, HashSaveOptionsFrame, m_pTitleLabel, CenterFrame, ExportHashDescLabel,
                    SaveHashInLogDescLabel});
    for (QLabel *label : {ExportHashDescLabel, SaveHashInLogDescLabel}) {
        auto *effect = new QGraphicsOpacityEffect(label);
        effect->setOpacity(0.6);
        label->setGraphicsEffect(effect);
    }
}

void HashSaveConfirmDlg::SetThemePalette()
{
    for (QLabel *label : {ImageLabel, m_pTitleLabel, ExportHashDescLabel, SaveHashInLogDescLabel})
        SetWindowTextColor(label, ContentTextColor());
}

void HashSaveConfirmDlg::ResetChoices()
{
    ExportHashCheckBox->setChecked(true);
    SaveHashInLogCheckBox->setChecked(false);
    PathLineEdit->clear();
    ProceedButton->setChecked(false);
    CancelButton->setChecked(false);
    UpdateProceed();
}

void HashSaveConfirmDlg::RetranslateForm()
{
    ExportHashCheckBox->setText(tr("Export hash in HTML "));
    ExportHashDescLabel->setText(
        tr("<html><head/><body><p>Select location to save file list with the hash values.</p></body></html>"));
    SaveHashInLogCheckBox->setText(tr("Save the hash value of each file individually"));
    SaveHashInLogDescLabel->setText(
        tr("<html><head/><body><p>Hash value of each file is saved in the same location.</p></body></html>"));
    ProceedButton->setText(tr("Proceed"));
    CancelButton->setText(tr("Cancel"));
}

QString HashSaveConfirmDlg::TitleAfterLanguageChange() const
{
    return tr("Save Hash");
}

void HashSaveConfirmDlg::OnExportHashCheck(bool) { UpdateProceed(); }

void HashSaveConfirmDlg::OnSaveHashInLogCheck(bool) { UpdateProceed(); }

void HashSaveConfirmDlg::UpdateProceed()
{
    ProceedButton->setEnabled(ExportHashCheckBox->isChecked() || SaveHashInLogCheckBox->isChecked());
}

QString HashSaveConfirmDlg::DefaultFileName()
{
    return ExportDefaultName(QDateTime::currentDateTime());
}

void HashSaveConfirmDlg::OnBrowse()
{
    const QString name = DefaultFileName();
    const QString caption = tr("Save File List");
    QString chosen;
    const auto run = [this](QFileDialog &dialog) {
        if (m_runFileDialog)
            return m_runFileDialog(dialog);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    if (ActiveLanguage() == LanguageEN) {
        // The system's own picker, offered the name without an extension.
        QFileDialog dialog(nullptr, caption, name, QStringLiteral("(*.htm)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (m_runFileDialog)
            chosen = m_runFileDialog(dialog);
        else
            chosen = RunSystemFileDialog(dialog);
    } else {
        QFileDialog dialog(nullptr, caption, QDir::rootPath() + name + QStringLiteral(".htm"),
                           QStringLiteral("(*.htm)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setFont(QFont(QStringLiteral("Roboto"), 10));
        ApplyThemedFileDialogLook(dialog);
        dialog.selectFile(name + QStringLiteral(".htm"));
        chosen = run(dialog);
    }
    if (chosen.isEmpty()) {
        PathLineEdit->clear();
        return;
    }
    PathLineEdit->setText(chosen);
    PathLineEdit->setToolTip(chosen);
}
