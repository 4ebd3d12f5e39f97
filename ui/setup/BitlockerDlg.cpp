/*
 * Builds the dialog that asks for a volume's password or BitLocker startup key file and leaves the
 * answer in its widgets for the caller to read after exec(). Two radio buttons switch between the
 * password row and the key file row, which share one grid. ShowPasswordOnly, called after
 * construction and before exec(), narrows the form to the password and adds a hint and the
 * volume's name. OK and Cancel both end the dialog as accepted, so callers tell them apart by the
 * checked button. The typed text is cleared when the dialog is destroyed.
 */
#include "ui/setup/BitlockerDlg.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/setup/SetupPageFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Rows at 0, 0 give a size only: those widgets sit in the grid layouts built by the constructor,
// which set their positions. HintLabel has no row here and takes its place from the layout alone.
const QVector<GeometryRow> &Geometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages,
         QSize(450, 220),
         {{"m_pBackgroundFrame", QRect(0, 0, 450, 220), true},
          {"m_pTitleLabel", QRect(0, 0, 450, 30), false},
          {"CenterFrame", QRect(1, 46, 448, 122), true},
          {"ImageLabel", QRect(10, 16, 56, 56), true},
          {"PasswordFrame", QRect(79, 3, 367, 116), true},
          {"BottomFrame", QRect(1, 167, 448, 52), true},
          {"PasswordRadioButton", QRect(0, 0, 370, 17), true},
          {"StartupKeyRadioButton", QRect(0, 0, 370, 17), true},
          {"PasswordLineEdit", QRect(0, 0, 318, 22), true},
          {"StartUpKeyPathLineEdit", QRect(0, 0, 318, 22), true},
          {"ShowPasswordButton", QRect(0, 0, 22, 22), true},
          {"BrowseStartUpKeyButton", QRect(0, 0, 25, 22), true},
          {"OkButton", QRect(0, 0, 89, 20), true},
          {"CancelButton", QRect(0, 0, 82, 20), true}}},
    };
    return table;
}

QString ThemeFolder()
{
    // The picture folder of the vibrant theme is called Rainbow; a theme without a case of its own
    // uses the Light pictures.
    switch (gApp.Theme) {
    case ThemeVibrant: return QStringLiteral("Rainbow");
    case ThemeDark: return QStringLiteral("Dark");
    default: return QStringLiteral("Light");
    }
}

// Hover, pressed and checked share the active picture. The three texts are filled in by a single
// arg call, so a percent sign inside one of them is not taken for another placeholder.
QString PictureButtonStyle(const QString &normal, const QString &active, const QString &textColour)
{
    return QStringLiteral("QPushButton{background-color: transparent; border: none; border-radius: 0px;"
                          "border-image: url(%1);color: %3;}"
                          "QPushButton:hover, QPushButton:pressed, QPushButton:checked{border-image: url(%2);}")
        .arg(normal, active, textColour);
}

QGridLayout *Row(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QGridLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    int column = 0;
    for (QWidget *widget : widgets) {
        row->addWidget(widget, 0, column);
        // Widgets take every second column: two of them land in columns 0 and 2, and column 1
        // becomes the scaled gap of 5 set below. A single widget gets no gap.
        column += 2;
    }
    if (widgets.size() > 1)
        row->setColumnMinimumWidth(1, Scaled(5));
    return row;
}

// The key file question: the platform's dialog in English, Qt's own in
// the other languages so that its texts follow the translation.
QString AskKeyFile(QWidget *)
{
    return AskOpenFileName(BitlockerDlg::tr("Open File"), QStringLiteral("BEK Files(*.BEK)"), QDir::homePath(),
                           QDir::rootPath());
}

} // namespace

BitlockerDlg::BitlockerDlg(int pageId, QWidget *parent)
    : KitDialog(pageId, DragArea::TitleStrip, "BitlockerDlg", parent)
{
    // Kept in a member, so the file question can be replaced without touching the browse slot.
    m_askKeyFile = AskKeyFile;
    auto frame = [this](QWidget *parentWidget, const char *name) {
        auto *f = new QFrame(parentWidget);
        f->setObjectName(QLatin1String(name));
        return f;
    };
    CenterFrame = frame(m_pBackgroundFrame, "CenterFrame");
    ImageLabel = AddLabel(CenterFrame, "ImageLabel");
    ImageLabel->setScaledContents(true);
    PasswordFrame = frame(CenterFrame, "PasswordFrame");
    const QFont roboto(QStringLiteral("Roboto"), 10);
    PasswordRadioButton = new QRadioButton(PasswordFrame);
    PasswordRadioButton->setObjectName(QStringLiteral("PasswordRadioButton"));
    StartupKeyRadioButton = new QRadioButton(PasswordFrame);
    StartupKeyRadioButton->setObjectName(QStringLiteral("StartupKeyRadioButton"));
    PasswordLineEdit = new QLineEdit(PasswordFrame);
    PasswordLineEdit->setObjectName(QStringLiteral("PasswordLineEdit"));
    StartUpKeyPathLineEdit = new QLineEdit(PasswordFrame);
    StartUpKeyPathLineEdit->setObjectName(QStringLiteral("StartUpKeyPathLineEdit"));
    // The path is filled in by the browse button, not typed.
    StartUpKeyPathLineEdit->setReadOnly(true);
    for (QWidget *widget : {static_cast<QWidget *>(PasswordRadioButton), static_cast<QWidget *>(StartupKeyRadioButton),
                            static_cast<QWidget *>(PasswordLineEdit), static_cast<QWidget *>(StartUpKeyPathLineEdit)})
        widget->setFont(roboto);
    // The last argument is true for the eye, OK and Cancel buttons, whose checked state is read
    // later, and false for the browse button, which merely triggers its slot.
    ShowPasswordButton = AddButton(PasswordFrame, "ShowPasswordButton", true);
    BrowseStartUpKeyButton = AddButton(PasswordFrame, "BrowseStartUpKeyButton", false);
    HintLabel = AddLabel(PasswordFrame, "HintLabel");
    HintLabel->setFont(roboto);
    // The hint comes from the volume: shown as it is, never as markup.
    HintLabel->setTextFormat(Qt::PlainText);
    HintLabel->hide();
    BottomFrame = frame(m_pBackgroundFrame, "BottomFrame");
    OkButton = AddButton(BottomFrame, "OkButton", true);
    CancelButton = AddButton(BottomFrame, "CancelButton", true);
    // Must come after the widgets above are created, because it writes to the radio buttons, OK
    // and Cancel without null checks.
    RetranslateForm();
    // Cancel is wired to accept as well. A caller that looked only at the exec() result would take
    // a cancel for an answer, so it must also check which button is checked.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::Tool);
    SetThemePicture(ImageLabel, QStringLiteral("img_BitlockerPassword.png"));
    PasswordLineEdit->setEchoMode(QLineEdit::Password);

    // Rows 0 to 4 hold the password choice, its edit, the key file choice, its edit and the hint.
    // A grid gives hidden widgets no room, so the form closes up around the row that is not in
    // use.
    auto *choices = new QGridLayout(PasswordFrame);
    choices->setContentsMargins(0, 0, 0, 0);
    choices->setSpacing(0);
    choices->addLayout(Row({PasswordRadioButton}), 0, 0);
    choices->addLayout(Row({PasswordLineEdit, ShowPasswordButton}), 1, 0);
    choices->addLayout(Row({StartupKeyRadioButton}), 2, 0);
    choices->addLayout(Row({StartUpKeyPathLineEdit, BrowseStartUpKeyButton}), 3, 0);
    choices->addWidget(HintLabel, 4, 0);

    // The starting state is set by hand to match the password choice checked below. The radio
    // slots listen to clicked, which setChecked does not emit, so they would not do it.
    StartUpKeyPathLineEdit->hide();
    BrowseStartUpKeyButton->hide();
    connect(ShowPasswordButton, &QPushButton::clicked, this, &BitlockerDlg::SetPasswordLineEditStatus);
    connect(BrowseStartUpKeyButton, &QPushButton::clicked, this, &BitlockerDlg::SetBrowseStartUpKeyStatus);
    PasswordRadioButton->setChecked(true);
    StartupKeyRadioButton->setChecked(false);
    connect(PasswordRadioButton, &QRadioButton::clicked, this, &BitlockerDlg::SetPasswordRadioButtonClicked);
    connect(StartupKeyRadioButton, &QRadioButton::clicked, this, &BitlockerDlg::SetStartUpKeyRadioButtonClicked);
    ApplyStyles();

    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId);

    auto *bottom = new QGridLayout(BottomFrame);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    // Column 0 takes the spare width and pushes both buttons to the right edge.
    bottom->setColumnStretch(0, 1);
    bottom->addWidget(OkButton, 0, 2);
    // The gaps beside the buttons keep 10 pixels at every scale.
    bottom->addItem(new QSpacerItem(10, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 3);
    bottom->addWidget(CancelButton, 0, 4);
    bottom->addItem(new QSpacerItem(10, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), 0, 5);

    SetTranslucent({BottomFrame, PasswordFrame, ImageLabel, m_pTitleLabel, CenterFrame});
    FinishFrame();
}

BitlockerDlg::~BitlockerDlg()
{
    // What was typed goes with the question.
    PasswordLineEdit->clear();
    StartUpKeyPathLineEdit->clear();
}

void BitlockerDlg::ApplyLanguageGeometry()
{
    // The table has a single row, for all languages, so a language change gives the same sizes
    // again.
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void BitlockerDlg::ShowPasswordOnly(const QString &volumeName, const QString &hint)
{
    // Set before RetranslateForm and TitleAfterLanguageChange run below, since both choose their
    // texts by it.
    m_passwordOnly = true;
    m_volumeName = volumeName;
    // Control characters become blanks and a long hint is cut.
    constexpr int kHintCharacters = 80;
    m_hint.clear();
    // One character more than the limit is taken, so the size afterwards shows whether the hint
    // was too long. A 200-character hint without blanks at its ends comes out of the loop with 81,
    // and the cut below leaves 79 plus the ellipsis, 80 in total.
    for (const QChar c : hint.left(kHintCharacters + 1))
        m_hint.append(c.category() == QChar::Other_Control ? QLatin1Char(' ') : c);
    m_hint = m_hint.trimmed();
    if (m_hint.size() > kHintCharacters)
        m_hint = m_hint.left(kHintCharacters - 1) + QChar(0x2026);
    // The key file row is hidden together with its radio button, which leaves the user no way to
    // switch to it.
    StartupKeyRadioButton->hide();
    StartUpKeyPathLineEdit->hide();
    BrowseStartUpKeyButton->hide();
    PasswordRadioButton->setChecked(true);
    // One choice only: the button is the line edit's caption.
    PasswordRadioButton->setFocusPolicy(Qt::NoFocus);
    // Added to the style that ApplyStyles gave the button, so it has to run after it. ApplyStyles
    // sets the whole sheet anew, and calling it later would bring the round indicator back.
    PasswordRadioButton->setStyleSheet(PasswordRadioButton->styleSheet()
                                       + QStringLiteral("QRadioButton{spacing: 0px;}"
                                                        "QRadioButton::indicator{width: 0px; height: 0px;}"));
    // Row 5 is empty and takes the spare height, which keeps the caption, the edit and the hint
    // together at the top.
    if (auto *choices = qobject_cast<QGridLayout *>(PasswordFrame->layout()))
        choices->setRowStretch(5, 1);
    // The volume's name is outside input as well.
    TitleTextLabel()->setTextFormat(Qt::PlainText);
    RetranslateForm();
    // RetranslateForm leaves the title alone, so the new one is set here.
    TitleTextLabel()->setText(TitleAfterLanguageChange());
    PasswordLineEdit->setFocus();
}

// Sets the texts for the mode the dialog is in, so it can run again after a language or mode
// change. The title is handled apart, by TitleAfterLanguageChange.
void BitlockerDlg::RetranslateForm()
{
    const char *context = "BitlockerDlg";
    if (m_passwordOnly) {
        PasswordRadioButton->setText(QCoreApplication::translate(context, "Enter the password of this encrypted volume"));
        // One line as wide as the frame: a longer hint ends in an ellipsis.
        const QString hint = QCoreApplication::translate(context, "Hint: %1").arg(m_hint);
        // The second shortening of the hint: ShowPasswordOnly limits the number of characters,
        // this one the width in pixels, which depends on the font and the translated prefix.
        HintLabel->setText(HintLabel->fontMetrics().elidedText(hint, Qt::ElideRight, PasswordFrame->width()));
        // Goes by the raw hint, because the translated text still holds its prefix when the hint
        // is empty.
        HintLabel->setVisible(!m_hint.isEmpty());
    } else {
        PasswordRadioButton->setText(QCoreApplication::translate(context, "Enter Bitlocker Password/Recovery Key"));
    }
    StartupKeyRadioButton->setText(QCoreApplication::translate(context, "Select Bitlocker Startup Key (.BEK)"));
    OkButton->setText(QCoreApplication::translate(context, "OK"));
    CancelButton->setText(QCoreApplication::translate(context, "Cancel"));
}

QString BitlockerDlg::TitleAfterLanguageChange() const
{
    if (!m_passwordOnly)
        return tr("Recover Data");
    // A long name is shortened in its middle to the dialog's width.
    const QString title = tr("Unlock %1").arg(m_volumeName);
    const QLabel *label = TitleTextLabel();
    // Scaled(60) is kept free of text, with a floor of 40 pixels for a very narrow dialog. At
    // scale 1 a width of 450 leaves 390 for the title. Without a label there is no font to measure
    // with, and the full title is returned.
    return label ? label->fontMetrics().elidedText(title, Qt::ElideMiddle, qMax(width() - Scaled(60), 40)) : title;
}

// Colours and pictures depend on the theme, sizes on the UI scale. The sheets are replaced as a
// whole, so a rule added to one of these widgets elsewhere is lost when this runs again.
void BitlockerDlg::ApplyStyles()
{
    const QString folder = ThemeFolder();
    const bool light = gApp.Theme == ThemeLight;
    // The dark theme's border colour, which also serves a theme that neither branch below covers.
    QString border = QStringLiteral("#6E6E6E");
    if (light) {
        border = QStringLiteral("#444444");
    } else if (gApp.Theme == ThemeVibrant) {
        const QString pageBorder = gApp.GetDialogBorderStyle(m_pageId, false);
        const int hash = pageBorder.indexOf(QLatin1Char('#'));
        // Takes the hash sign and six digits from the page's border style: in "1px solid #A1B2C3"
        // the sign is at index 10, and mid(10, 7) gives "#A1B2C3". A style without a hash sign
        // falls back to a fixed colour.
        border = hash >= 0 ? pageBorder.mid(hash, 7) : QStringLiteral("#9494BC");
    }
    const QString text = light ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF");
    // A Qt style sheet also reaches child widgets, so the QMenu rules give the line edit's context
    // menu colours of its own, independent of the theme's text colour.
    const QString edit = QStringLiteral("QLineEdit{background-color: transparent; border: 1px solid %1;"
                                        "border-radius: 4px; color: %2;}"
                                        "QMenu{background-color: #FFFFFF; color: #000000;}"
                                        "QMenu::item:disabled{color: #808080;}")
                             .arg(border, text);
    PasswordLineEdit->setStyleSheet(edit);
    StartUpKeyPathLineEdit->setStyleSheet(edit);
    HintLabel->setStyleSheet(QStringLiteral("QLabel{background: transparent; border: none; color: %1;}").arg(text));

    const QString res = QStringLiteral(":/images/Res/") + folder + QLatin1Char('/');
    // The 'g' format drops trailing zeros and uses a point whatever the locale, as a style sheet
    // needs: a scale of 1.5 gives "21", 1.25 gives "17.5".
    const QString indicator = QString::number(double(14.0f * gApp.UiScale), 'g', 6);
    const QString spacing = QString::number(double(10.0f * gApp.UiScale), 'g', 6);
    const QString radio = QStringLiteral("QRadioButton{spacing: %1px; border: none; color: %2;}"
                                         "QRadioButton::indicator{width: %3px; height: %3px;}"
                                         "QRadioButton::indicator:checked{image: url(%4img_RadioButtonOn.png);}"
                                         "QRadioButton::indicator:unchecked, QRadioButton::indicator:indeterminate"
                                         "{image: url(%4img_RadioButtonOff.png);}")
                              .arg(spacing, text, indicator, res);
    for (QRadioButton *button : {PasswordRadioButton, StartupKeyRadioButton}) {
        button->setStyleSheet(radio);
        button->setAttribute(Qt::WA_TranslucentBackground);
    }
    // The OK caption runs against the theme's text colour: white in the light theme, black in the
    // others. Cancel stays white in every theme.
    OkButton->setStyleSheet(PictureButtonStyle(res + QStringLiteral("img_ActiveButton.png"),
                                               res + QStringLiteral("img_ActiveButtonHover.png"),
                                               light ? QStringLiteral("#FFFFFF") : QStringLiteral("#000000")));
    CancelButton->setStyleSheet(PictureButtonStyle(res + QStringLiteral("img_BackPage.png"),
                                                   res + QStringLiteral("img_BackPageHover.png"),
                                                   QStringLiteral("#FFFFFF")));
    BrowseStartUpKeyButton->setStyleSheet(PictureButtonStyle(
        res + QStringLiteral("img_Browse.png"), res + QStringLiteral("img_BrowseHover.png"), text));
    const QString eye = QStringLiteral(":/images/OtherOptions/") + folder + QLatin1Char('/');
    // The checked picture belongs to readable text, matching SetPasswordLineEditStatus, which
    // shows the password while this button is checked.
    ShowPasswordButton->setStyleSheet(
        QStringLiteral("QPushButton{background-color: transparent; border: none; border-radius: 0px;"
                       "border-image: url(%1img_PasswordEcho.png);}"
                       "QPushButton:checked{border-image: url(%1img_PasswordNormal.png);}")
            .arg(eye));
}

void BitlockerDlg::SetPasswordLineEditStatus()
{
    PasswordLineEdit->setEchoMode(ShowPasswordButton->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
}

// Swaps which edit is visible and leaves the contents of both alone, so a key path picked earlier
// is still there on switching back. The caller reads the edit that goes with the checked radio
// button.
void BitlockerDlg::SetPasswordRadioButtonClicked()
{
    PasswordLineEdit->show();
    ShowPasswordButton->show();
    StartUpKeyPathLineEdit->hide();
    BrowseStartUpKeyButton->hide();
}

void BitlockerDlg::SetStartUpKeyRadioButtonClicked()
{
    PasswordLineEdit->hide();
    ShowPasswordButton->hide();
    StartUpKeyPathLineEdit->show();
    BrowseStartUpKeyButton->show();
}

void BitlockerDlg::SetBrowseStartUpKeyStatus()
{
    // Without a file question the path is empty, the same as a cancelled one, and a path picked
    // before is then kept.
    const QString path = m_askKeyFile ? m_askKeyFile(this) : QString();
    if (!path.isEmpty())
        StartUpKeyPathLineEdit->setText(path);
}
