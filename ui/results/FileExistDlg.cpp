/*
 * Asks the user what to do with a file whose name already exists in the target folder. The
 * constructor finds a free name, stores it in the caller's string, then builds the form and
 * connects the six buttons. Each button ends in Answer, which marks one slot of
 * gApp.FileExistAnswers and closes the dialog. Only Rename overwrites the stored name with the
 * typed one; the other answers leave the proposal in place.
 */
#include "ui/results/FileExistDlg.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "platform/TargetFiles.h"
#include "saving/QSavingFilesThread.h"
#include "ui/kit/KitGeometry.h"
#include "ui/kit/KitStyles.h"

#include <QCoreApplication>
#include <QLineEdit>

namespace {

// The horizontal measures that vary with the length of the translated texts; the vertical ones are
// fixed in Row.
struct Columns
{
    LanguageSet languages;
    // Geometry fills these by position, so their order must match its rows: two swapped numbers
    // would still compile. For English the labels start at 50, the values at 136 and the buttons
    // at 138, 254 and 372.
    int labelX, nameLabelW, renameLabelW, valueX, valueW, renameX, renameW, overX, overW, skipX, skipW;
};

GeometryRow Row(const Columns &c)
{
    // The names of labels, field and buttons are the object names given in the constructor, so a
    // renamed widget needs the same change here. The button for one file and the one for all files
    // share a column, at heights 118 and 154.
    return {c.languages,
            QSize(503, 203),
            {{"m_pBackgroundFrame", QRect(0, 0, 503, 203), false},
             {"m_pTitleLabel", QRect(0, 0, 503, 30), false},
             {"FileNameLabel", QRect(c.labelX, 52, c.nameLabelW, 16), false},
             {"FileNameValueLabel", QRect(c.valueX, 52, c.valueW, 20), false},
             {"RenameToLabel", QRect(c.labelX, 86, c.renameLabelW, 16), false},
             {"RenameToValueLabel", QRect(c.valueX, 83, c.valueW, 20), false},
             {"RenameBtn", QRect(c.renameX, 118, c.renameW, 20), false},
             {"RenAllBtn", QRect(c.renameX, 154, c.renameW, 20), false},
             {"OverBtn", QRect(c.overX, 118, c.overW, 20), false},
             {"OverAllBtn", QRect(c.overX, 154, c.overW, 20), false},
             {"SkipBtn", QRect(c.skipX, 118, c.skipW, 20), false},
             {"SkipAllBtn", QRect(c.skipX, 154, c.skipW, 20), false}}};
}

const QVector<GeometryRow> &Geometry()
{
    // Built once, on the first call. In each row the last button column ends at 475 (372 + 103 or
    // 352 + 123), inside the width of 503. Wider buttons must keep to that and must not run into
    // the next column: in the Hindi row 68 + 133 = 201, and the next one starts at 209.
    static const QVector<GeometryRow> table = {
        Row({LangEN, 50, 84, 86, 136, 340, 138, 103, 254, 103, 372, 103}),
        Row({LangDE | LangFR | LangIT, 26, 108, 110, 136, 340, 88, 123, 219, 123, 352, 123}),
        Row({LangES, 20, 114, 116, 136, 351, 88, 123, 219, 123, 352, 123}),
        Row({LangJA | LangCN | LangKO | LangBR, 50, 84, 86, 136, 340, 88, 123, 219, 123, 352, 123}),
        Row({LangDU, 50, 104, 104, 156, 320, 88, 123, 219, 123, 352, 123}),
        Row({LangHI, 50, 90, 90, 142, 334, 68, 133, 209, 133, 352, 123}),
    };
    return table;
}

QString FieldStyle()
{
    const char *border = gApp.Theme == ThemeVibrant ? "#91818D" : gApp.Theme == ThemeDark ? "#6E6E6E" : "#444444";
    // Every theme other than the two named ones counts as light and gets black text. This test
    // must name the same themes as the border choice above, or text and border would no longer fit
    // together.
    const bool light = gApp.Theme != ThemeVibrant && gApp.Theme != ThemeDark;
    // The QMenu rules keep the field's context menu black on white, whatever colour the field's
    // own text has.
    return QStringLiteral("QLineEdit{background-color: transparent;}QLineEdit{ border:1px solid %1;border-radius: "
                          "4px;color:%2}QMenu {background-color:#FFFFFF;color:#000000;}QMenu::item:disabled{"
                          "background-color:#FFFFFF;color:#808080;}")
        .arg(QLatin1String(border), QLatin1String(light ? "#000000" : "#FFFFFF"));
}

} // namespace

QString QFileExistDlg::ProposedName(const QString &fileName, const std::function<bool(const QString &)> &taken,
                                   NameRule rule)
{
    // A name longer than the system stores is first shortened with its
    // extension kept, then cleaned; the prefix then takes from the stem.
    const QString cleaned = SafeName(FitName(fileName.section(QChar(0), 0, 0)), 0, rule);
    // Takes the first free number: for a.txt, when Copy1_a.txt is taken and Copy2_a.txt is not,
    // the second is proposed. The bound ends the search even when the test reports every name as
    // taken.
    for (int n = 1; n < 100000; ++n) {
        const QString candidate = PrefixedName(QStringLiteral("Copy%1_").arg(n), cleaned, rule);
        if (!taken(candidate))
            return candidate;
    }
    return PrefixedName(QStringLiteral("Copy_"), cleaned, rule);
}

// newName may be null. Otherwise the string must outlive the dialog, because the Rename button
// writes to it long after the constructor has returned.
QFileExistDlg::QFileExistDlg(int pageId, QString *newName, const QString &fileName, const QString &folderPath)
    : KitDialog(pageId, DragArea::Dialog, "FileExistDlg", nullptr), m_newName(newName)
{
    // The existence test the worker uses: no link followed, anything of that
    // name (an unreadable file too) counts as taken.
    const platform::TargetFolder folder = platform::TargetFolder::OpenPath(folderPath);
    // Kept in a member so that a name typed later is cleaned by the same rule as the proposal.
    m_nameRule = NameRuleOfFolder(folder.Descriptor());
    // When the folder could not be opened, no name counts as taken and the proposal is simply the
    // one with Copy1_.
    const QString proposal = ProposedName(
        fileName, [&folder](const QString &name) { return folder.IsOpen() && folder.Exists(name); }, m_nameRule);
    // Stored before any button can be pressed, so Rename All has a name to work with although it
    // never reads the field.
    if (m_newName)
        *m_newName = proposal;

    const QFont roboto(QStringLiteral("Roboto"), 10);
    const auto label = [&](const char *name) {
        QLabel *l = AddLabel(m_pBackgroundFrame, name);
        l->setFont(roboto);
        return l;
    };
    SkipAllBtn = AddButton(m_pBackgroundFrame, "SkipAllBtn", false);
    RenameToLabel = label("RenameToLabel");
    SkipBtn = AddButton(m_pBackgroundFrame, "SkipBtn", false);
    FileNameLabel = label("FileNameLabel");
    FileNameValueLabel = label("FileNameValueLabel");
    FileNameValueLabel->setAutoFillBackground(true);
    // A found name is outside input: shown as text, never as markup.
    FileNameValueLabel->setTextFormat(Qt::PlainText);
    OverAllBtn = AddButton(m_pBackgroundFrame, "OverAllBtn", false);
    OverBtn = AddButton(m_pBackgroundFrame, "OverBtn", false);
    RenameBtn = AddButton(m_pBackgroundFrame, "RenameBtn", false);
    RenAllBtn = AddButton(m_pBackgroundFrame, "RenAllBtn", false);
    RenameToValueLabel = new QLineEdit(m_pBackgroundFrame);
    // Set by hand because this field is not made by the label or button helpers, and the geometry
    // table refers to it by this name.
    RenameToValueLabel->setObjectName(QStringLiteral("RenameToValueLabel"));
    RenameToValueLabel->setFont(roboto);
    RenameToValueLabel->setFrame(false);
    // Needs all widgets to exist, since it sets their texts through the member pointers.
    RetranslateForm();
    ApplyLanguageGeometry();
    SetWindowKind(WindowKind::TopLevel);
    setMouseTracking(true);

    // Only the shown text is cut to 255 units; the proposal above was made from the full name.
    FileNameValueLabel->setText(fileName.left(255));
    // The text is set before textChanged is connected below, so this first text does not run the
    // handler that switches the Rename button.
    RenameToValueLabel->setText(proposal);
    RenameToValueLabel->setStyleSheet(FieldStyle());
    for (QPushButton *b : {RenameBtn, RenAllBtn, SkipBtn, SkipAllBtn, OverBtn, OverAllBtn})
        b->setStyleSheet(BackButtonStyle());
    SetupTitleBar(TitleAfterLanguageChange());
    SetBackground(m_pageId);
    connect(RenameBtn, &QPushButton::clicked, this, &QFileExistDlg::onRenameBtnClick);
    connect(RenAllBtn, &QPushButton::clicked, this, &QFileExistDlg::onRenAllBtnClick);
    connect(SkipBtn, &QPushButton::clicked, this, &QFileExistDlg::onSkipBtnClick);
    connect(SkipAllBtn, &QPushButton::clicked, this, &QFileExistDlg::onSkipAllBtnClick);
    connect(OverBtn, &QPushButton::clicked, this, &QFileExistDlg::onOverBtnClick);
    connect(OverAllBtn, &QPushButton::clicked, this, &QFileExistDlg::onOverAllBtnClick);
    // An empty typed name cannot be used for Rename.
    connect(RenameToValueLabel, &QLineEdit::textChanged, this,
            [this](const QString &text) { RenameBtn->setEnabled(!text.isEmpty()); });
    for (QWidget *w : std::initializer_list<QWidget *>{FileNameLabel, FileNameValueLabel, RenameToLabel,
                                                        RenameToValueLabel})
        SetWindowTextColor(w, ContentTextColor());
    // The edit field is left out of this list because its style sheet already makes its background
    // transparent.
    SetTranslucent({FileNameLabel, FileNameValueLabel, RenameToLabel, m_pTitleLabel});
    FinishFrame();
}

void QFileExistDlg::ApplyLanguageGeometry()
{
    ApplyGeometryRow(this, RowForActiveLanguage(Geometry()));
}

void QFileExistDlg::RetranslateForm()
{
    // The translation context of the labels and buttons. The title goes through tr() instead, so
    // its translation is not looked up by this name.
    const char *c = "FileExistDlg";
    SkipAllBtn->setText(QCoreApplication::translate(c, "Skip All"));
    RenameToLabel->setText(QCoreApplication::translate(c, "Rename To:"));
    SkipBtn->setText(QCoreApplication::translate(c, "Skip"));
    FileNameLabel->setText(QCoreApplication::translate(c, "File Name:"));
    OverAllBtn->setText(QCoreApplication::translate(c, "Overwrite All"));
    OverBtn->setText(QCoreApplication::translate(c, "Overwrite"));
    RenameBtn->setText(QCoreApplication::translate(c, "Rename"));
    RenAllBtn->setText(QCoreApplication::translate(c, "Rename All"));
}

QString QFileExistDlg::TitleAfterLanguageChange() const
{
    return tr("File Exists");
}

void QFileExistDlg::Answer(int flag)
{
    // Writes every slot and not just the chosen one, so an answer from an earlier dialog cannot
    // remain set beside the new one. The flag is the slot's index.
    for (int i = 0; i < int(gApp.FileExistAnswers.size()); ++i)
        gApp.FileExistAnswers[size_t(i)] = i == flag ? 1 : 0;
    // Closed last, so the answer is complete by the time the dialog goes away.
    close();
}

void QFileExistDlg::onRenameBtnClick()
{
    // The typed text is only cleaned, without a Copy prefix, so the user's own choice of name is
    // kept as far as the rule allows. This must come before Answer, which closes the dialog.
    if (m_newName)
        *m_newName = SafeName(RenameToValueLabel->text(), 0, m_nameRule);
    Answer(AnswerRename);
}

// An edit in the field has no effect here: the caller's string still holds the proposal from the
// constructor. The same goes for the skip and overwrite answers below.
void QFileExistDlg::onRenAllBtnClick() { Answer(AnswerRenameAll); }
void QFileExistDlg::onSkipBtnClick() { Answer(AnswerSkip); }
void QFileExistDlg::onSkipAllBtnClick() { Answer(AnswerSkipAll); }
void QFileExistDlg::onOverBtnClick() { Answer(AnswerOverwrite); }
void QFileExistDlg::onOverAllBtnClick() { Answer(AnswerOverwriteAll); }
