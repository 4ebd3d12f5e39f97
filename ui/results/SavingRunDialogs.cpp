/*
 * Puts a progress window and two question boxes on the KitDialog base. The three constructors
 * follow one pattern: create the named child widgets, fill in their texts, place them from a
 * per-language table, then style and frame them. The text and placement steps work on the child
 * widgets, so those have to exist first. The progress window does no saving itself; its Stop
 * button merely raises gApp.SavingStopRequested after a confirmation. The two questions return a
 * number through int pointers given by the caller, so those ints must stay alive until the dialog
 * is closed.
 */
#include "ui/results/SavingRunDialogs.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProgressBar>
#include <QShortcut>
#include <QTextEdit>

namespace {

// Shared by both bars. A chunk one pixel wide with no margin lets the filled part grow as one
// continuous band instead of separate blocks.
const char *const kBarStyle = "QProgressBar:horizontal{border: 1px solid gray; border-radius: 2px; "
                              "background-color:#676767;padding: 0px;}QProgressBar::chunk:horizontal{"
                              "background-color: rgb(61,158,255);margin-right: 0px;width: 1px}";

// The strings must match the object names given in the constructor. The two rows split the
// languages without overlap: under LangHI prgMsg2 starts 5 pixels higher and is 8 taller, ending
// at 82 + 45 = 127, just above prgBarTemp at 129. In the other languages it ends at 87 + 37 = 124.
const QVector<GeometryRow> &ProgressGeometry()
{
    // Built on the first call and kept until the program ends, which is what allows a reference to
    // be returned.
    static const QVector<GeometryRow> table = [] {
        const auto row = [](LanguageSet langs, QRect msg2) {
            return GeometryRow{langs,
                               QSize(503, 229),
                               {{"m_pBackgroundFrame", QRect(0, 0, 503, 230), false},
                                {"m_pTitleLabel", QRect(0, 0, 503, 30), false},
                                {"prgMsg1", QRect(54, 34, 417, 28), false},
                                {"prgBarMain", QRect(54, 66, 416, 14), false},
                                {"prgMsg2", msg2, false},
                                {"prgBarTemp", QRect(54, 129, 416, 14), false},
                                {"prgMsg3", QRect(54, 150, 417, 37), false},
                                {"stopBtn", QRect(368, 195, 103, 20), false}}};
        };
        return QVector<GeometryRow>{row(AllLanguages & ~LangHI, QRect(54, 87, 417, 37)),
                                    row(LangHI, QRect(54, 82, 417, 45))};
    }();
    return table;
}

// Message on the left, three buttons in a column on the right. Languages with wider buttons get a
// narrower but taller message, and in each row the message has to end before the buttons begin:
// for LangEN 64 + 289 = 353 against 356, for LangDE 64 + 240 = 304 against 317.
const QVector<GeometryRow> &AbortGeometry()
{
    static const QVector<GeometryRow> table = [] {
        // mx, mw and mh give the message its left edge, width and height; bx and bw give the three
        // buttons their common left edge and width. The remaining numbers are the same for all
        // languages.
        const auto row = [](LanguageSet langs, int mx, int mw, int mh, int bx, int bw) {
            return GeometryRow{langs,
                               QSize(503, 203),
                               {{"m_pBackgroundFrame", QRect(0, 0, 503, 203), false},
                                {"m_pTitleLabel", QRect(0, 0, 503, 30), false},
                                {"labelAbortMsg", QRect(mx, 54, mw, mh), false},
                                {"continueSaveBtn", QRect(bx, 41, bw, 20), false},
                                {"saveAbortBtn", QRect(bx, 78, bw, 20), false},
                                {"AbortNowBtn", QRect(bx, 116, bw, 20), false}}};
        };
        return QVector<GeometryRow>{
            row(LangEN | LangCN | LangKO, 64, 289, 71, 356, 122), row(LangDE, 64, 240, 120, 317, 175),
            row(LangFR, 64, 230, 120, 317, 178), row(LangIT, 64, 267, 100, 335, 155),
            row(LangES, 64, 240, 120, 317, 178), row(LangJA, 40, 285, 71, 356, 140),
            row(LangBR, 64, 198, 130, 310, 180), row(LangDU, 64, 198, 130, 310, 186),
            row(LangHI, 64, 250, 120, 327, 168)};
    }();
    return table;
}

// One row serves all languages, so a longer translation has to fit the same boxes; the message
// label wraps its text for that reason.
const QVector<GeometryRow> &InfoGeometry()
{
    static const QVector<GeometryRow> table = {
        {AllLanguages,
         QSize(475, 206),
         {{"m_pBackgroundFrame", QRect(0, 0, 475, 206), false},
          {"m_pTitleLabel", QRect(0, 0, 475, 30), false},
          {"ContinueBtn", QRect(230, 160, 103, 20), false},
          {"label_Msg", QRect(90, 44, 371, 102), false},
          {"CheckForAll", QRect(90, 160, 131, 20), false},
          {"IgnoreBtn", QRect(340, 160, 103, 20), false},
          {"label", QRect(14, 55, 70, 70), false}}}};
    return table;
}

// Makes a QTextEdit behave like a plain label: no caret, selection, keyboard focus, frame or
// scroll bars. Text too long for the rectangle in the geometry table is therefore cut off with no
// way to scroll to it.
QTextEdit *TextLine(QWidget *parent, const char *name)
{
    auto *edit = new QTextEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    // Has to follow setReadOnly, which itself resets the interaction flags and would make the text
    // selectable by mouse again.
    edit->setTextInteractionFlags(Qt::NoTextInteraction);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setFrameShape(QFrame::NoFrame);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setFont(QFont(QStringLiteral("Roboto"), 10));
    // Without this the viewport paints its own base colour over the dialog's background.
    edit->viewport()->setAutoFillBackground(false);
    // A theme counts as light when it is neither of these two, so another theme with a dark
    // background would have to be added here to get white text.
    const bool light = gApp.Theme != ThemeVibrant && gApp.Theme != ThemeDark;
    edit->setStyleSheet(light ? QStringLiteral("QTextEdit{color:#000000}") : QStringLiteral("QTextEdit{color:#FFFFFF}"));
    return edit;
}

// Shows the fill alone, with no percentage. The range stays at QProgressBar's default of 0 to 100
// until the code driving the bar sets another.
QProgressBar *Bar(QWidget *parent, const char *name)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setTextVisible(false);
    bar->setFormat(QString());
    bar->setFont(QFont(QStringLiteral("Helvetica Neue"), 9));
    bar->setStyleSheet(QLatin1String(kBarStyle));
    return bar;
}

} // namespace

// --- Progress ---------------------------------------------------------------------------------

QSavingProgress::QSavingProgress(int pageId, bool hashMode, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, "SavingProgressDlg", parent), m_hashMode(hashMode)
{
    stopBtn = AddButton(m_pBackgroundFrame, "stopBtn", false);
    stopBtn->setFlat(true);
    stopBtn->setCursor(Qt::PointingHandCursor);
    prgBarTemp = Bar(m_pBackgroundFrame, "prgBarTemp");
    prgMsg1 = TextLine(m_pBackgroundFrame, "prgMsg1");
    prgMsg2 = TextLine(m_pBackgroundFrame, "prgMsg2");
    prgMsg3 = TextLine(m_pBackgroundFrame, "prgMsg3");
    prgMsg3->setTabChangesFocus(false);
    prgBarMain = Bar(m_pBackgroundFrame, "prgBarMain");
    // Ctrl+S three times in a row presses Stop.
    auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S, Ctrl+S, Ctrl+S")), this);
    // Going through click() gives the shortcut the same path as the mouse, including the
    // confirmation, and makes it do nothing while the button is disabled.
    connect(shortcut, &QShortcut::activated, stopBtn, &QPushButton::click);
    // Called from here because a virtual call made inside the base constructor would not reach
    // this class's override.
    RetranslateForm();
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    // setWindowFlags replaces the whole set of flags, so a call that adds window flags belongs
    // after this line, not before it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setMouseTracking(true);
    // A tooltip takes its style from the widget it belongs to, so its colours are set in the
    // button's own sheet.
    stopBtn->setStyleSheet(BackButtonStyle()
                           + QStringLiteral("QToolTip{color: #000000;background-color:#FFFFFF;border-radius: 0px;}"));
    stopBtn->setToolTip(tr("Stop"));
    connect(stopBtn, &QPushButton::clicked, this, &QSavingProgress::OnStopSaving);
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId);
    SetTranslucent({prgMsg1, prgMsg2, prgMsg3, m_pTitleLabel});
    FinishFrame();
    // Qt applies a changed modality only when the window is next shown, so this has to be set
    // before show().
    setWindowModality(Qt::ApplicationModal);
}

void QSavingProgress::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(ProgressGeometry()));
}

void QSavingProgress::RetranslateForm()
{
    stopBtn->setText(tr("Stop"));
}

QString QSavingProgress::TitleAfterLanguageChange() const
{
    // The mode is fixed at construction; it selects wording here and in the Stop question and
    // changes nothing else in this class.
    return m_hashMode ? tr("Generate the hash") : tr("Saving Data");
}

// Runs the confirmation as a nested modal dialog and leaves the progress window open whatever the
// reply. A Yes does not end the run here: the flag is a request that the saving code has to
// notice.
void QSavingProgress::OnStopSaving()
{
    if (!gApp.SavingInProgress)
        return;
    gApp.DialogParent = MainWindowWidget();
    // The question is centred on the main window, or on this dialog when there is no main window.
    const QRect area = MainWindowWidget() ? MainWindowWidget()->geometry() : geometry();
    ExtendedMessageDlg question(gApp.GetCurrentPageId(), MsgIconQuestion, this);
    question.setObjectName(QStringLiteral("AbortSavingQuestion"));
    CenterWidgetOnRect(&question, area);
    if (QLabel *title = question.TitleTextLabel())
        title->setText(m_hashMode ? tr("Abort hash generation") : tr("Abort Saving"));
    // The message dialog is a general one, so its title and text are replaced from outside. Both
    // lookups are checked, and a part that is not found keeps its own content.
    if (auto *text = question.findChild<QTextEdit *>(QStringLiteral("textEdit"))) {
        const QString heading = m_hashMode ? tr("Hash generation cannot be resumed from the current stage.")
                                           : tr("Saving cannot be resumed from the current stage.");
        const QString body = m_hashMode ? tr("Do you wish to abort the hash generation?")
                                        : tr("Do you wish to abort the recovery?");
        text->clear();
        // The translations are escaped because setHtml would read a < or & in them as markup.
        // Passing both strings to one arg() call also keeps a %2 inside the heading from being
        // taken for a placeholder.
        text->setHtml(QStringLiteral("<p></p><p style=\"font-family:Roboto;font-size:11pt;font-weight:bold\">%1</p>"
                                     "<p></p><p style=\"font-family:Roboto;font-size:10pt\">%2</p>")
                          .arg(heading.toHtmlEscaped(), body.toHtmlEscaped()));
    }
    // The dialog carries two pairs of buttons; this question needs Yes and No.
    question.YesButton->show();
    question.NoButton->show();
    question.ProceedButton->hide();
    question.CancelButton->hide();
    // Both conditions are needed for a Yes: the dialog was accepted, and the Yes button is the one
    // checked. Otherwise the run goes on undisturbed.
    if (question.exec() == QDialog::Accepted && question.YesButton->isChecked())
        gApp.SavingStopRequested = 1;
}

// --- Abort question ---------------------------------------------------------------------------

QAbortSaving::QAbortSaving(int pageId, const QString &fileName, int *answer)
    : KitDialog(pageId, DragArea::Dialog, "QAbortSaving", nullptr), m_fileName(fileName), m_answer(answer)
{
    // The dialog has no parent, so its owner is whoever creates it. The file name is kept as a
    // member because RetranslateForm builds the message again from it.
    labelAbortMsg = AddLabel(m_pBackgroundFrame, "labelAbortMsg");
    labelAbortMsg->setFont(QFont(QStringLiteral("Roboto"), 10));
    labelAbortMsg->setWordWrap(true);
    // A found name is outside input: shown as text, never as markup.
    labelAbortMsg->setTextFormat(Qt::PlainText);
    continueSaveBtn = AddButton(m_pBackgroundFrame, "continueSaveBtn", false);
    saveAbortBtn = AddButton(m_pBackgroundFrame, "saveAbortBtn", false);
    AbortNowBtn = AddButton(m_pBackgroundFrame, "AbortNowBtn", false);
    RetranslateForm();
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    setMouseTracking(true);
    connect(continueSaveBtn, &QPushButton::clicked, this, &QAbortSaving::oncontinueSaveBtnClick);
    connect(saveAbortBtn, &QPushButton::clicked, this, &QAbortSaving::onsaveAbortBtnClick);
    connect(AbortNowBtn, &QPushButton::clicked, this, &QAbortSaving::onAbortNowBtnClick);
    for (QPushButton *b : {continueSaveBtn, saveAbortBtn, AbortNowBtn})
        b->setStyleSheet(BackButtonStyle());
    SetWindowTextColor(labelAbortMsg, ContentTextColor());
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId);
    SetTranslucent({labelAbortMsg, m_pTitleLabel});
    FinishFrame();
}

void QAbortSaving::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(AbortGeometry()));
}

void QAbortSaving::RetranslateForm()
{
    continueSaveBtn->setText(tr("Continue Saving"));
    // The doubled ampersand shows as a single one; a lone & would be taken as the mark of a
    // keyboard mnemonic.
    saveAbortBtn->setText(tr("Save File && Abort"));
    AbortNowBtn->setText(tr("Abort Immediately"));
    // The name is joined in front of the translated text, so it comes first in all languages. The
    // two leading spaces separate them and belong to the translation key.
    labelAbortMsg->setText(m_fileName + tr("  is not saved completely. Click appropriate button to proceed."));
}

QString QAbortSaving::TitleAfterLanguageChange() const
{
    return tr("Abort Saving");
}

// A null pointer is accepted and the reply is then dropped. As the title bar can close the dialog
// without coming here, the caller should preset the int to the reply it wants in that case.
void QAbortSaving::Answer(int value)
{
    if (m_answer)
        *m_answer = value;
    close();
}

// Reply codes: 0 goes on saving, 1 finishes this file and then aborts, 2 aborts at once. The
// caller depends on these numbers.
void QAbortSaving::oncontinueSaveBtnClick() { Answer(0); }
void QAbortSaving::onsaveAbortBtnClick() { Answer(1); }
void QAbortSaving::onAbortNowBtnClick() { Answer(2); }

// --- Reading error ----------------------------------------------------------------------------

QInfoDlg::QInfoDlg(int pageId, int *reply, int *forAll, const QString &message)
    : KitDialog(pageId, DragArea::Dialog, "QInfoDlg", nullptr), m_reply(reply), m_forAll(forAll)
{
    const QFont roboto(QStringLiteral("Roboto"), 10);
    ContinueBtn = AddButton(m_pBackgroundFrame, "ContinueBtn", false);
    label_Msg = AddLabel(m_pBackgroundFrame, "label_Msg");
    label_Msg->setFont(roboto);
    label_Msg->setWordWrap(true);
    label_Msg->setTextFormat(Qt::PlainText);
    CheckForAll = new QCheckBox(m_pBackgroundFrame);
    CheckForAll->setObjectName(QStringLiteral("CheckForAll"));
    CheckForAll->setFont(roboto);
    IgnoreBtn = AddButton(m_pBackgroundFrame, "IgnoreBtn", false);
    label = AddLabel(m_pBackgroundFrame, "label");
    label->setScaledContents(true);
    RetranslateForm();
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    connect(ContinueBtn, &QPushButton::clicked, this, &QInfoDlg::onContinueBtnClick);
    connect(IgnoreBtn, &QPushButton::clicked, this, &QInfoDlg::onIgnoreBtnClick);
    // Set once and kept out of RetranslateForm, so a language change leaves the caller's message
    // as it was given.
    label_Msg->setText(message);
    for (QPushButton *b : {ContinueBtn, IgnoreBtn})
        b->setStyleSheet(BackButtonStyle());
    // Six significant digits without trailing zeros: a scale of 1.25 gives "20", a scale of 1.1
    // gives "17.6".
    const QString size = QString::number(16 * double(gApp.UiScale), 'g', 6);
    const bool light = gApp.Theme != ThemeVibrant && gApp.Theme != ThemeDark;
    const QString folder = gApp.Theme == ThemeVibrant ? QStringLiteral("Rainbow")
                           : gApp.Theme == ThemeDark  ? QStringLiteral("Dark")
                                                      : QStringLiteral("Light");
    // Each literal numbers its own placeholders: %1 is the indicator size in the first and the
    // text colour in the second. That is why arg() is applied to each before they are joined.
    CheckForAll->setStyleSheet(
        QStringLiteral("QCheckBox::indicator { width: %1px; height:%1px;}").arg(size)
        + QStringLiteral("QCheckBox{background-color: transparent; border: 0px;spacing: 10px;color:%1;}"
                         "QCheckBox::indicator:checked {image: url(:/images/Res/%2/img_Select.png);}"
                         "QCheckBox::indicator:unchecked {image: url(:/images/Res/%2/img_Unselect.png);}")
              .arg(light ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF"), folder));
    SetThemePicture(label, QStringLiteral("img_Information.png"));
    SetWindowTextColor(label_Msg, ContentTextColor());
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId);
    SetTranslucent({label_Msg, label, m_pTitleLabel});
    FinishFrame();
}

void QInfoDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(InfoGeometry()));
}

void QInfoDlg::RetranslateForm()
{
    ContinueBtn->setText(tr("Continue"));
    CheckForAll->setText(tr("Do this for all files"));
    IgnoreBtn->setText(tr("Ignore"));
}

QString QInfoDlg::TitleAfterLanguageChange() const
{
    return tr("Reading Error");
}

// Packs the button and the check box into one number: the tens tell the button, the last digit the
// box. Ignore with the box ticked gives 20 + 1 = 21 and sets the second int to 1; Continue without
// it gives 10 and 0. Either pointer may be null.
void QInfoDlg::Answer(int reply)
{
    const bool all = CheckForAll->isChecked();
    if (m_forAll)
        *m_forAll = all ? 1 : 0;
    if (m_reply)
        *m_reply = reply + (all ? 1 : 0);
    close();
}

// The base codes must leave room for the added 1, so neighbouring values cannot be used for two
// buttons.
void QInfoDlg::onContinueBtnClick() { Answer(10); }
void QInfoDlg::onIgnoreBtnClick() { Answer(20); }
