/*
 * Builds a page on which two radio buttons choose between two child forms, both stacked on one
 * picture label, with only the chosen way visible. A click on either button runs a slot that hides
 * the other form, resets the chosen one and shows it. ResetToSampleFiles resets both ways and ends
 * with the sample form, the same state the constructor leaves. The sample way has two steps,
 * SampleFiles and its NextStep, and both have to be hidden or reset when the way changes. Texts
 * and widths follow the interface language, pictures and colours follow gApp.Theme, and sizes are
 * multiplied by gApp.UiScale.
 */
#include "signatures/editor/AddFileTypeWidget.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/WindowHelpers.h"
#include "signatures/editor/AddHeaderAdvancedWdgtNew.h"
#include "signatures/editor/AddHeaderAdvancedWdgt_NextNew.h"
#include "signatures/editor/ManuallyAddHeaderWdgtNew.h"
#include "signatures/editor/UserTypeForms.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

namespace {

constexpr const char *kContext = "AddFileTypeWdgt";

QString Tr(const char *text) { return QCoreApplication::translate(kContext, text); }

// Truncates instead of rounding: at a UiScale of 1.5 a design width of 235 gives 352, not 352.5 or
// 353.
int Scale(int design) { return int(float(design) * gApp.UiScale); }

} // namespace

AddFileTypeWidget::AddFileTypeWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AddFileTypeWdgt"));
    setMinimumSize(730, 520);
    resize(730, 520);
    const QFont roboto(QStringLiteral("Roboto"), 10, QFont::Normal);
    DonotKnowRadioButton = new QRadioButton(this);
    DonotKnowRadioButton->setObjectName(QStringLiteral("DonotKnowRadioButton"));
    KnowRadioButton = new QRadioButton(this);
    KnowRadioButton->setObjectName(QStringLiteral("KnowRadioButton"));
    for (QRadioButton *radio : {DonotKnowRadioButton, KnowRadioButton}) {
        radio->setFocusPolicy(Qt::NoFocus);
        radio->setFont(roboto);
        SetWindowTextColor(radio, QColor(Qt::white));
        QPalette palette = radio->palette();
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
        radio->setPalette(palette);
    }
    BackgroundLabel = new QLabel(this);
    BackgroundLabel->setObjectName(QStringLiteral("BackgroundLabel"));
    BackgroundLabel->setScaledContents(true);
    // Both calls use the radio buttons and the label, so they come after all three are created.
    SetTexts();
    ApplyLanguageGeometry();

    // Both forms are children of the label, so their coordinates are relative to the picture and
    // Qt deletes them with it. SampleFiles in turn creates its NextStep under its own parent, so
    // that step is a sibling which does not disappear when SampleFiles is hidden.
    ManualForm = new ManuallyAddHeaderWdgtNew(BackgroundLabel);
    SampleFiles = new AddHeaderAdvancedWdgtNew(BackgroundLabel);
    for (QRadioButton *radio : {DonotKnowRadioButton, KnowRadioButton}) {
        radio->installEventFilter(this);
        radio->setAttribute(Qt::WA_TranslucentBackground);
    }
    // The signal is clicked, not toggled, so the setChecked calls inside the slots do not start
    // them again.
    connect(DonotKnowRadioButton, &QRadioButton::clicked, this, &AddFileTypeWidget::OnShowDontKnowWidget);
    connect(KnowRadioButton, &QRadioButton::clicked, this, &AddFileTypeWidget::OnShowKnowWidget);

    DonotKnowRadioButton->setChecked(true);
    KnowRadioButton->setChecked(false);
    ApplyThemeRadioButtons();
    ManualForm->hide();
    SampleFiles->ApplyThemeLabelColor();
    SampleFiles->show();
    BackgroundLabel->setAttribute(Qt::WA_TranslucentBackground);
    ApplyThemeBackground();
}

AddFileTypeWidget::~AddFileTypeWidget() = default;

void AddFileTypeWidget::SetTexts()
{
    setWindowTitle(QString());
    DonotKnowRadioButton->setText(Tr("Add file type using sample files"));
    KnowRadioButton->setText(Tr("Add file type manually"));
    BackgroundLabel->setText(QString());
}

void AddFileTypeWidget::ApplyLanguageGeometry()
{
    // Only the widths of the two buttons depend on the language; positions and heights are shared.
    // German, for example, takes 280 and 230, which become 350 and 287 at a UiScale of 1.25.
    int sampleWidth = 235, manualWidth = 190;
    switch (ActiveLanguage()) {
    case LanguageDE: sampleWidth = 280; manualWidth = 230; break;
    case LanguageFR:
    case LanguageBR: sampleWidth = 370; manualWidth = 300; break;
    case LanguageIT: sampleWidth = 360; manualWidth = 290; break;
    case LanguageES: sampleWidth = 365; manualWidth = 260; break;
    case LanguageJA: sampleWidth = 370; manualWidth = 235; break;
    case LanguageCN:
    case LanguageKO: sampleWidth = 230; manualWidth = 190; break;
    case LanguageDU: sampleWidth = 450; manualWidth = 250; break;
    case LanguageHI: sampleWidth = 370; manualWidth = 190; break;
    default: break;
    }
    // The fixed size replaces the unscaled 730 by 520 minimum set in the constructor.
    setFixedSize(Scale(730), Scale(520));
    DonotKnowRadioButton->setGeometry(Scale(20), Scale(33), Scale(sampleWidth), Scale(20));
    KnowRadioButton->setGeometry(Scale(20), Scale(65), Scale(manualWidth), Scale(20));
    BackgroundLabel->setGeometry(Scale(20), Scale(111), Scale(682), Scale(320));
}

void AddFileTypeWidget::ApplyThemeBackground()
{
    QString picture;
    switch (gApp.Theme) {
    case ThemeVibrant: picture = QStringLiteral(":/images/Res/Rainbow/img_AddFormatBackground.png"); break;
    case ThemeDark: picture = QStringLiteral(":/images/Res/Dark/img_AddFormatBackground.png"); break;
    case ThemeLight: picture = QStringLiteral(":/images/Res/Light/img_AddFormatBackground.png"); break;
    default: break;
    }
    // A null pixmap clears the picture of an earlier theme when the current one has none.
    BackgroundLabel->setPixmap(picture.isEmpty() ? QPixmap() : QPixmap(picture));
}

QString AddFileTypeWidget::RadioButtonStyle()
{
    const QString text = gApp.Theme == ThemeLight ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    const QString indicator = UserTypeForms::SheetPixels(14.0f);
    // The arguments go in by one multi-argument call, so a percent sign inside a picture path is
    // not taken for a placeholder. Width and height share %3, and the indeterminate state shares
    // the unchecked picture.
    return QStringLiteral("QRadioButton{color: %1; spacing: %2; background-color: transparent; border: 0px; "
                          "border-radius: 1px;}"
                          "QRadioButton::indicator{width: %3; height: %3;}"
                          "QRadioButton::indicator:checked{image: url(%4);}"
                          "QRadioButton::indicator:unchecked{image: url(%5);}"
                          "QRadioButton::indicator:indeterminate{image: url(%5);}")
        .arg(text, UserTypeForms::SheetPixels(10.0f), indicator, ThemePicture(QStringLiteral("img_RadioButtonOn.png")),
             ThemePicture(QStringLiteral("img_RadioButtonOff.png")));
}

void AddFileTypeWidget::ApplyThemeRadioButtons()
{
    const QString sheet = RadioButtonStyle();
    DonotKnowRadioButton->setStyleSheet(sheet);
    KnowRadioButton->setStyleSheet(sheet);
}

void AddFileTypeWidget::ShowSampleWay()
{
    DonotKnowRadioButton->setChecked(true);
    KnowRadioButton->setChecked(false);
    ManualForm->hide();
    // OnReset empties only the first step; the second holds its own copy of the paths, so it needs
    // its own ResetForm.
    SampleFiles->OnReset();
    SampleFiles->NextStep->ResetForm();
    SampleFiles->NextStep->hide();
    SampleFiles->ApplyThemeLabelColor();
    SampleFiles->show();
}

void AddFileTypeWidget::OnShowDontKnowWidget() { ShowSampleWay(); }

void AddFileTypeWidget::OnShowKnowWidget()
{
    DonotKnowRadioButton->setChecked(false);
    // Sibling radio buttons exclude each other, so this check also clears the other button when
    // the slot runs without a click.
    KnowRadioButton->setChecked(true);
    SampleFiles->hide();
    SampleFiles->NextStep->hide();
    ManualForm->ResetForm();
    ManualForm->ApplyThemeLabelColor();
    ManualForm->show();
}

void AddFileTypeWidget::ResetToSampleFiles()
{
    // ShowSampleWay only hides the manual form, so its entries are cleared here.
    ManualForm->ResetForm();
    ShowSampleWay();
}

bool AddFileTypeWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Merely watches the press: the false returned below lets the radio button handle it as usual.
    if ((watched == DonotKnowRadioButton || watched == KnowRadioButton) && event->type() == QEvent::MouseButtonPress) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::RightButton)
            RaiseVisibleTopWindows();
    }
    return false;
}

void AddFileTypeWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        // The new texts need the widths of the new language, so the geometry is applied along with
        // them.
        SetTexts();
        ApplyLanguageGeometry();
    }
    QWidget::changeEvent(event);
}
