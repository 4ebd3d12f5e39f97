/*
 * Builds the two low-memory dialogs from a shared base that holds icon, text and button strip.
 * Each final constructor creates its buttons, sets the texts, applies the geometry row of the
 * active language and then runs the shared finishing steps. The question dialog reports through an
 * int of the caller, which its click slots write before they close the dialog.
 */
#include "ui/kit/MemoryWarning.h"

#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QGridLayout>

namespace {

QVector<WidgetPlace> CommonPlaces()
{
    return {{"m_pBackgroundFrame", QRect(0, 0, 465, 203), false},
            {"frame", QRect(0, 166, 465, 32), false},
            {"m_pTitleLabel", QRect(0, 0, 465, 30), false}};
}

// Only the text rectangle and the width of the abort button vary by language. Both buttons stand
// at 0, 0 because the grid made in LayOutButtons positions them in the strip.
GeometryRow WarningRow(LanguageSet languages, QRect text, int abortWidth)
{
    QVector<WidgetPlace> places = CommonPlaces();
    places += {{"PixmapLabel", QRect(18, 46, 64, 64), true},
               {"TopDescLabel", text, false},
               {"ContinueAnywayBtn", QRect(0, 0, 105, 20), true},
               {"AbortImmediatelyBtn", QRect(0, 0, abortWidth, 20), true}};
    return {languages, QSize(465, 203), places};
}

const QVector<GeometryRow> &WarningGeometry()
{
    // Must stand before the table, whose initialiser uses it. The text starts 10 higher than in
    // English and is 10 taller, so both end at 156: 36 + 120 and 46 + 110.
    static const QRect other(96, 36, 360, 120);
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QVector<GeometryRow> table = {
        WarningRow(LangEN, QRect(96, 46, 360, 110), 105),
        WarningRow(LangDE, other, 165),
        WarningRow(LangFR | LangIT, other, 160),
        WarningRow(LangES | LangJA, other, 125),
        WarningRow(LangBR, other, 115),
        WarningRow(LangCN | LangKO | LangDU | LangHI, other, 105),
    };
    return table;
}

GeometryRow ConfirmRow(LanguageSet languages, QRect text)
{
    QVector<WidgetPlace> places = CommonPlaces();
    places += {{"PixmapLabel", QRect(18, 46, 64, 64), false}, {"TopDescLabel", text, false}};
    return {languages, QSize(465, 203), places};
}

const QVector<GeometryRow> &ConfirmGeometry()
{
    static const QVector<GeometryRow> table = {
        ConfirmRow(LangEN, QRect(96, 46, 360, 95)),
        ConfirmRow(AllLanguages & ~LangEN, QRect(96, 36, 360, 120)),
    };
    return table;
}

} // namespace

MemoryDialogBase::MemoryDialogBase(int pageId, const char *formName, QWidget *parent)
    : KitDialog(pageId, DragArea::Dialog, formName, parent)
{
    PixmapLabel = AddLabel(m_pBackgroundFrame, "PixmapLabel");
    TopDescLabel = AddLabel(m_pBackgroundFrame, "TopDescLabel");
    TopDescLabel->setFont(QFont(QStringLiteral("Roboto"), 10));
    TopDescLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TopDescLabel->setWordWrap(true);
    frame = new QFrame(m_pBackgroundFrame);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::NoFrame);
    frame->setMaximumSize(492, 40);
}

void MemoryDialogBase::LayOutButtons(std::initializer_list<QPushButton *> buttons)
{
    // A widget can have only one layout, so this is to be called once for each dialog, after its
    // buttons exist.
    auto *layout = new QGridLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setColumnStretch(0, 1);
    // Column 0 takes all spare width and pushes the buttons to the right; column 1 stays empty.
    // Two buttons land in columns 2 and 4 with gaps in 3 and 5, and the last gap is the distance
    // to the strip's right edge, since the margins are 0.
    int column = 2;
    for (QPushButton *button : buttons) {
        layout->addWidget(button, 0, column);
        layout->setColumnMinimumWidth(column + 1, 10);
        layout->setColumnStretch(column + 1, 0);
        column += 2;
    }
}

void MemoryDialogBase::FinishMemoryDialog(const QString &title)
{
    SetThemePicture(PixmapLabel, QStringLiteral("img_Warning.png"));
    SetWindowTextColor(TopDescLabel, ContentTextColor());
    SetupTitleBar(title);
    SetBackground(m_pageId, VibrantResultDialogBackground);
    SetTranslucent({TopDescLabel, frame, PixmapLabel});
    FinishFrame();
}

// The int stays the caller's and must outlive the dialog. A caller who sets it to a value other
// than 1 or 2 beforehand can tell when neither button was used.
ContinueOrAbortDialog::ContinueOrAbortDialog(int pageId, const char *formName, int *answer, QWidget *parent)
    : MemoryDialogBase(pageId, formName, parent), m_answer(answer)
{
}

void ContinueOrAbortDialog::FinishQuestion(QPushButton *continueBtn, QPushButton *abortBtn, const QString &title)
{
    // Abort gets the highlighted action look and continue the plainer back look; the strip shows
    // continue on the left and abort on the right.
    abortBtn->setStyleSheet(ActionButtonStyle());
    continueBtn->setStyleSheet(BackButtonStyle());
    connect(continueBtn, &QPushButton::clicked, this, &ContinueOrAbortDialog::onContinueScanBtnClick);
    connect(abortBtn, &QPushButton::clicked, this, &ContinueOrAbortDialog::onAbortImmediatlyBtnClick);
    FinishMemoryDialog(title);
    LayOutButtons({continueBtn, abortBtn});
}

void ContinueOrAbortDialog::onContinueScanBtnClick()
{
    // Written before close(), so the answer is already there for whatever reacts to the closing.
    if (m_answer)
        *m_answer = 2;
    close();
}

void ContinueOrAbortDialog::onAbortImmediatlyBtnClick()
{
    if (m_answer)
        *m_answer = 1;
    close();
}

MemoryWarning::MemoryWarning(int pageId, int *answer, QWidget *parent)
    : ContinueOrAbortDialog(pageId, "MemoryWarningDlg", answer, parent)
{
    ContinueAnywayBtn = AddButton(frame, "ContinueAnywayBtn", true);
    AbortImmediatelyBtn = AddButton(frame, "AbortImmediatelyBtn", true);
    // Called here and not in a base constructor, where the virtual call would not reach this
    // override and the buttons would not exist yet. The same holds for ApplyLanguageGeometry
    // below.
    RetranslateForm();
    // Slots run in the order of their connection, so accept() runs before the slot that
    // FinishQuestion connects, which writes 1. Read the int once the click is fully handled, not
    // from the accepted signal.
    connect(AbortImmediatelyBtn, &QPushButton::clicked, this, &QDialog::accept);
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    FinishQuestion(ContinueAnywayBtn, AbortImmediatelyBtn, tr("Low Memory"));
}

void MemoryWarning::ApplyLanguageGeometry()
{
    // The rows name widgets by the same strings that the constructors pass to AddLabel and
    // AddButton, so a rename must change both places.
    ApplyGeometryRow(this, RowForActiveLanguage(WarningGeometry()));
}

void MemoryWarning::RetranslateForm()
{
    // The context is spelled out because tr() would look under the class name, MemoryWarning, and
    // not under the form name. The dialog title does use tr() and so belongs to the other context.
    ContinueAnywayBtn->setText(QCoreApplication::translate("MemoryWarningDlg", "Continue"));
    AbortImmediatelyBtn->setText(QCoreApplication::translate("MemoryWarningDlg", "Abort Scan"));
    TopDescLabel->setText(QCoreApplication::translate(
        "MemoryWarningDlg", "<html><head/><body><p>Your Computer is low on memory.</p><p>To restore enough memory "
                            "for program to work correctly, you may close all open applications. </p></body></html>"));
}

MemoryWarnConfirm::MemoryWarnConfirm(int pageId, QWidget *parent)
    : MemoryDialogBase(pageId, "MemoryWarnConfirmDlg", parent)
{
    OkBtn = AddButton(frame, "OkBtn", true);
    // Equal minimum and maximum pin the size. ConfirmRow has no entry for this button, so its size
    // is set here alone.
    OkBtn->setMinimumSize(103, 20);
    OkBtn->setMaximumSize(103, 20);
    RetranslateForm();
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    OkBtn->setStyleSheet(ActionButtonStyle());
    FinishMemoryDialog(tr("Low Memory"));
    // A single button takes column 2, with the 10-pixel gap in column 3.
    LayOutButtons({OkBtn});
}

void MemoryWarnConfirm::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(ConfirmGeometry()));
}

void MemoryWarnConfirm::RetranslateForm()
{
    // Needs OkBtn and TopDescLabel to exist, so the constructor calls it only after AddButton.
    OkBtn->setText(QCoreApplication::translate("MemoryWarnConfirmDlg", "OK"));
    TopDescLabel->setText(QCoreApplication::translate(
        "MemoryWarnConfirmDlg",
        "<html><head/><body><p>The software will continue to scan but may terminate abruptly due to low memory."
        "</p><p>In case program terminates, run the scan on a different computer with more memory (RAM)."
        "</p></body></html>"));
}
