/*
 * Asks the user for the folder in which to look for a virtual machine image. The constructor
 * builds the widgets, then applies texts, geometry, pictures and styles, in that order, because
 * the later calls work on widgets that must already exist. OnBrowse is the only place that puts a
 * path in the field, and FindButton can be pressed only after it got a folder.
 */
#include "raid_vm/FindInfoDialog.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/setup/SetupPageFrame.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>

namespace {

// One row per group of languages, with the form size and a rectangle for each widget. The strings
// are the widgets' object names, so a widget renamed in the constructor must be renamed in every
// row. The second group has wider buttons for longer words: 118 instead of 103 pixels, for which
// the path field shrinks from 286 to 276. Outside English the details text gets 40 pixels of
// height instead of 22, room for a second line.
const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {LangEN,
         QSize(503, 203),
         {{"m_pBackgroundFrame", QRect(0, 0, 503, 203), false},
          {"m_pTitleLabel", QRect(0, 0, 503, 30), false},
          {"ImageLabel", QRect(27, 58, 54, 54), false},
          {"DetailsLabel", QRect(95, 54, 395, 22), false},
          {"PathLineEdit", QRect(95, 86, 286, 16), false},
          {"BrowseButton", QRect(388, 84, 103, 20), true},
          {"FindButton", QRect(276, 148, 103, 20), true},
          {"CancelButton", QRect(388, 148, 103, 20), true}}},
        {LangDE | LangFR | LangIT | LangES | LangDU | LangBR | LangHI,
         QSize(503, 203),
         {{"m_pBackgroundFrame", QRect(0, 0, 503, 203), false},
          {"m_pTitleLabel", QRect(0, 0, 503, 30), false},
          {"ImageLabel", QRect(27, 58, 54, 54), false},
          {"DetailsLabel", QRect(95, 40, 400, 40), false},
          {"PathLineEdit", QRect(95, 86, 276, 16), false},
          {"BrowseButton", QRect(378, 84, 118, 20), true},
          {"FindButton", QRect(266, 148, 103, 20), true},
          {"CancelButton", QRect(378, 148, 118, 20), true}}},
        {LangJA | LangCN | LangKO,
         QSize(503, 203),
         {{"m_pBackgroundFrame", QRect(0, 0, 503, 203), false},
          {"m_pTitleLabel", QRect(0, 0, 503, 30), false},
          {"ImageLabel", QRect(27, 58, 54, 54), false},
          {"DetailsLabel", QRect(95, 40, 400, 40), false},
          {"PathLineEdit", QRect(95, 86, 286, 16), false},
          {"BrowseButton", QRect(388, 84, 103, 20), true},
          {"FindButton", QRect(276, 148, 103, 20), true},
          {"CancelButton", QRect(388, 148, 103, 20), true}}},
    };
    return table;
}

// The platform's folder dialog in English, Qt's own in the other
// languages so that its texts follow the translation.
QString AskFolder(QWidget *owner)
{
    const QString caption = FindInfoDialog::tr("Choose Location");
    if (ActiveLanguage() == LanguageEN) {
        // This dialog starts in /home, the one below in the user's documents folder. Both let only
        // folders be chosen.
        QFileDialog system(owner, caption, QStringLiteral("/home"));
        system.setFileMode(QFileDialog::Directory);
        system.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        return RunSystemFileDialog(system);
    }
    QFileDialog dialog(nullptr, caption,
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QString());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    ApplyThemedFileDialogLook(dialog);
    // An empty string stands for "nothing chosen", whether the dialog was cancelled or returned no
    // selection; OnBrowse relies on that.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().first();
    return QString();
}

} // namespace

FindInfoDialog::FindInfoDialog(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, "FindInfoDlg", parent)
{
    // OnBrowse asks through this member and not by calling AskFolder directly, so another function
    // put here answers in its place.
    m_askFolder = AskFolder;
    const QFont roboto(QStringLiteral("Roboto"), 10);
    ImageLabel = AddLabel(m_pBackgroundFrame, "ImageLabel");
    // The picture is stretched to the label's 54 by 54 pixels, whatever its own size.
    ImageLabel->setScaledContents(true);
    DetailsLabel = AddLabel(m_pBackgroundFrame, "DetailsLabel");
    DetailsLabel->setFont(roboto);
    // Without wrapping, the taller label of the translated layouts would still show a single line.
    DetailsLabel->setWordWrap(true);
    PathLineEdit = new QLineEdit(m_pBackgroundFrame);
    PathLineEdit->setObjectName(QStringLiteral("PathLineEdit"));
    // The path can be read and copied but not typed, so the field holds only what the folder
    // question returned.
    PathLineEdit->setReadOnly(true);
    PathLineEdit->setFrame(false);
    PathLineEdit->setFont(roboto);
    BrowseButton = AddButton(m_pBackgroundFrame, "BrowseButton", true);
    FindButton = AddButton(m_pBackgroundFrame, "FindButton", true);
    CancelButton = AddButton(m_pBackgroundFrame, "CancelButton", true);
    // Enter on a focused button must not press it: only clicks answer.
    for (QPushButton *button : {BrowseButton, FindButton, CancelButton})
        button->setAutoDefault(false);
    // There is no folder to search yet; OnBrowse enables the button.
    FindButton->setEnabled(false);
    RetranslateForm();

    // Needs the object names set above, since the rows of the table refer to widgets by name.
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    setWindowModality(Qt::ApplicationModal);
    setMouseTracking(true);
    SetThemePicture(ImageLabel, QStringLiteral("img_Find.png"));
    ApplyStyles();
    // 30 is the title label's height in each row of the geometry table; change them together.
    SetupTitleBar(TitleAfterLanguageChange(), Scaled(30));
    SetBackground(m_pageId);
    SetTranslucent({ImageLabel, DetailsLabel, m_pTitleLabel});
    FinishFrame();

    connect(BrowseButton, &QPushButton::clicked, this, &FindInfoDialog::OnBrowse);
    connect(FindButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::accept);
}

FindInfoDialog::~FindInfoDialog() = default;

void FindInfoDialog::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void FindInfoDialog::RetranslateForm()
{
    // The form's texts are looked up under this context, while the window title and the folder
    // dialog's caption go through tr() and so use the class's own. A translation entered under the
    // wrong one of the two is not found.
    const char *context = "FindInfoDlg";
    DetailsLabel->setText(QCoreApplication::translate(context, "Select Folder to find Virtual Machine Image file."));
    BrowseButton->setText(QCoreApplication::translate(context, "Select Folder"));
    FindButton->setText(QCoreApplication::translate(context, "Find"));
    CancelButton->setText(QCoreApplication::translate(context, "Cancel"));
    PathLineEdit->clear();
}

QString FindInfoDialog::TitleAfterLanguageChange() const
{
    return tr("Find Image");
}

void FindInfoDialog::OnBrowse()
{
    // The press ends with the question: the button is not left checked.
    BrowseButton->setChecked(false);
    // With no function set the answer is empty, the same as a cancelled question.
    const QString folder = m_askFolder ? m_askFolder(this) : QString();
    if (folder.isEmpty()) {
        // This also takes back an earlier permission: cancelling a second question disables Find
        // although the first one had enabled it.
        FindButton->setEnabled(false);
        return;
    }
    PathLineEdit->setText(folder);
    FindButton->setEnabled(true);
}

// Distinguishes the light theme, the vibrant theme and all others, which share the dark colours
// set as defaults. The style sheets contain the picture folder and colours as fixed text, so they
// have to be built again when the theme changes.
void FindInfoDialog::ApplyStyles()
{
    const QString folder = ThemePictureFolder();
    const bool light = gApp.Theme == ThemeLight;
    QString disabled = QStringLiteral("#717171");
    if (light)
        disabled = QStringLiteral("#FAF9F6");
    else if (gApp.Theme == ThemeVibrant)
        disabled = QStringLiteral("#8FA772");
    // The disabled rule stands last because, of equally specific rules that match, Qt applies the
    // later one. The three values are filled in by a single arg() call, so a percent sign in the
    // folder's path is not taken for a placeholder.
    FindButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: none; border-image: url(%1img_ActiveButton.png);"
                       "color: %2;}"
                       "QPushButton:hover, QPushButton:pressed, QPushButton:checked"
                       "{border-image: url(%1img_ActiveButtonHover.png);}"
                       "QPushButton:disabled{border-image: url(%1img_ActiveButtonDisabled.png); color: %3;}")
            .arg(folder, light ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000"), disabled));
    // Browse and Cancel share this plain look, which leaves Find as the one highlighted button. It
    // has no disabled state, as neither of the two is ever disabled here.
    const QString back = QStringLiteral("QPushButton{background-color: transparent; border: none;"
                                        "border-image: url(%1img_BackPage.png); color: #FFFFFF;}"
                                        "QPushButton:hover, QPushButton:pressed, QPushButton:checked"
                                        "{border-image: url(%1img_BackPageHover.png);}")
                             .arg(folder);
    BrowseButton->setStyleSheet(back);
    CancelButton->setStyleSheet(back);
    QString border = QStringLiteral("#6E6E6E");
    if (light)
        border = QStringLiteral("#444444");
    else if (gApp.Theme == ThemeVibrant)
        border = QStringLiteral("#B6C4A0");
    // The frame is drawn by this border, as the line edit's own was switched off in the
    // constructor.
    PathLineEdit->setStyleSheet(QStringLiteral("QLineEdit{background-color: transparent; border: 1px solid %1;"
                                               "border-radius: 4px; color: %2;}")
                                    .arg(border, light ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF")));
    SetWindowTextColor(DetailsLabel, ContentTextColor());
}
