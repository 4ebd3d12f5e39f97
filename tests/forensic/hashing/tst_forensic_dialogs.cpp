// The evidence details dialog, the tag popup and the two title-only hash
// pages, offscreen, on real INI stores read back with QSettings: the
// evidence fields' checks, limits and stored pairs, the do-not-show setting
// written by the box and by Save or Skip, keys that close nothing; the tag
// popup's first use, captions, OK, Cancel and Escape, its scaled geometry
// and placement and the raise of the floating windows; the title pages'
// texts, colours and clicks; and the four scan starts that empty the
// evidence lists. Pictures of the dialogs over a themed window go to
// <build>/screenshots/forensic.
#include "ForensicTestSupport.h"
#include "ContextTranslator.h"

#include "forensic/EvidenceOnSavingDlg.h"
#include "forensic/FindFileByHashWdgt.h"
#include "forensic/TaggingWdgt.h"
#include "forensic/VerifyImageByHashWdgt.h"
#include "raid_vm/VirtualMachineWindow.h"
#include "saving/SaveDestination.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/ScanBarActions.h"
#include "ui/setup/RecoverFromWdgt.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>

namespace {

// Closes every modal dialog that shows up, keeping its class and, for the
// small message box, "title|text".
class ModalCloser : public QObject
{
public:
    // One entry for each dialog closed, in order. An empty list after a call means that no modal
    // dialog was closed during it.
    QStringList seen;
    // A modal dialog blocks the calling test in its own event loop, and the timer still fires in
    // that loop. Create the closer before the call that may open a dialog, or that call does not
    // return.
    ModalCloser()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // A dialog that is not visible yet is left for a later tick, so it is recorded when it
            // is really up.
            if (!modal || !modal->isVisible())
                return;
            if (auto *box = qobject_cast<ExtendedSmallMessageDlg *>(modal))
                seen << box->TitleTextLabel()->text() + QLatin1Char('|') + box->textEdit->toPlainText().trimmed();
            else
                seen << QString::fromLatin1(modal->metaObject()->className());
            // Ends the dialog's event loop with Rejected. If another modal dialog lies below, the
            // next tick finds it.
            modal->reject();
        });
        m_timer.start();
    }

private:
    // Stops with the closer, so dialogs opened after its scope are left alone.
    QTimer m_timer;
};

// The widgets that received a mouse press, in order.
class PressReceivers : public QObject
{
public:
    // Plain pointers that are not owned; use them only while the widgets live.
    QList<QWidget *> widgets;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Installed on the application, the filter also sees presses sent to window objects that
        // are not widgets. The check drops those and makes the cast valid.
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType())
            widgets << static_cast<QWidget *>(watched);
        // False lets the press go on to its receiver, so the recording changes nothing. A press
        // that a widget ignores is offered to its parent next and is then recorded again.
        return false;
    }
};

// Clicks near the left edge, where the tick square is. The default position is the middle of the
// widget, which can lie right of a short caption, where a check box does not react.
void ClickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

using Pairs = QList<QPair<QString, QString>>;

// The dialog or popup drawn over a window in the theme's page colours.
QImage OverThemedWindow(QWidget *dialog)
{
    // 120 more each way leaves a margin of 60 on every side of the dialog, which is drawn at (60,
    // 60) below.
    QWidget window;
    window.resize(dialog->width() + 120, dialog->height() + 120);
    window.setObjectName(QStringLiteral("ThemedWindow"));
    // Vibrant takes its fill from the application's page style; the other two are flat colours.
    const QString fill = gApp.Theme == ThemeVibrant ? gApp.GetPageBackgroundStyle(9)
                         : gApp.Theme == ThemeDark  ? QStringLiteral("background-color: #2B2B2B;")
                                                    : QStringLiteral("background-color: #F2F2F2;");
    window.setStyleSheet(QStringLiteral("QWidget#ThemedWindow{%1}").arg(fill));
    window.setAttribute(Qt::WA_StyledBackground);
    QImage picture = window.grab().toImage();
    QPainter painter(&picture);
    // The dialog is drawn in as a picture and does not become a child of the window, so its parent
    // and state stay as they were.
    painter.drawImage(QPoint(60, 60), dialog->grab().toImage());
    return picture;
}

// Does nothing when the variable is unset or empty, so a run without a screenshot folder writes no
// pictures.
void Keep(const QImage &picture, const QString &name)
{
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // A failed save marks the running test as failed, but the macro returns only from this
    // function; the caller goes on.
    QVERIFY(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Gives the theme's part of a picture's file name. Whatever is neither light nor dark counts as
// vibrant.
const char *ThemeName(quint8 theme)
{
    return theme == ThemeLight ? "light" : theme == ThemeDark ? "dark" : "vibrant";
}

} // namespace

// The tests work on shared state: the INI stores, gApp and gSavingRunTexts. init() sets these back
// before each test and each data row, so no test may count on what another one left.
class TstForensicDialogs : public QObject
{
    Q_OBJECT
    std::unique_ptr<ForensicTestEnvironment> m_env;

    // The QSettings object ends with the statement, and its destructor writes the value out, so a
    // store opened afterwards finds it in the file.
    void SetEvidenceOnSaving(bool ask) { m_env->ProductIni()->setValue(QStringLiteral("EvidenceOnSaving"), ask); }
    // An absent key gives an invalid QVariant. toBool() turns that into false as well, so a test
    // that must tell the two apart has to look at the variant itself.
    QVariant EvidenceOnSaving() const { return m_env->ProductIni()->value(QStringLiteral("EvidenceOnSaving")); }

    // Takes the values in field order: case number, evidence number, examiner, description, notes.
    // evidenceEmptyField() uses the same positions as its index. A list that is too short leaves
    // the remaining fields empty.
    static void Fill(EvidenceOnSavingDlg &dialog, const QStringList &values)
    {
        dialog.CaseNumberLineEdit->setText(values.value(0));
        dialog.EvidenceNumberLineEdit->setText(values.value(1));
        dialog.ExaminerNameLineEdit->setText(values.value(2));
        dialog.UDLineEdit->setText(values.value(3));
        dialog.NotesLineEdit->setPlainText(values.value(4));
    }

private slots:
    void initTestCase() { m_env = std::make_unique<ForensicTestEnvironment>(); }

    void init()
    {
        // Removes the whole configuration folder, so each test begins with absent settings, not
        // with ones that are off.
        m_env->ClearStores();
        m_env->UseProduct(ProductDataRecovery);
        gApp.Theme = ThemeDark;
        gApp.UiScale = 1.0f;
        // One of the two editions for which the evidence question can be due;
        // evidenceQuestionDue() sets others.
        gApp.EditionCode = 6;
        // The list holds pointers to a test's widgets. Clearing it here also covers a test that
        // failed before its own clean-up.
        gApp.TopWindowList.clear();
        gSavingRunTexts.ClearEvidence();
    }

    // The form: its size, limits and the state a fresh store gives (an
    // absent setting reads as "do not ask", so the box is ticked).
    void evidenceForm()
    {
        EvidenceOnSavingDlg dialog(0, nullptr);
        QCOMPARE(dialog.objectName(), QStringLiteral("EvidenceOnSavingWdgt"));
        QCOMPARE(dialog.size(), QSize(514, 304));
        QCOMPARE(dialog.NotesLineEdit->geometry(), QRect(210, 167, 285, 40));
        QVERIFY(dialog.DontShowCheckBox->isChecked());
        QVERIFY(!dialog.NotesLineEdit->isReadOnly());
        // All three buttons are checkable because the checked one tells how the dialog ended; the
        // result code is Accepted even for Cancel.
        for (QPushButton *button : {dialog.CancelButton, dialog.SkipContinueButton, dialog.SaveContinueButton})
            QVERIFY(button->isCheckable() && !button->isChecked());
        // The doubled ampersand shows as one; a single one would mark a shortcut letter.
        QCOMPARE(dialog.SaveContinueButton->text(), QStringLiteral("Save && Continue"));
        QCOMPARE(dialog.TitleTextLabel()->text(), QStringLiteral("Evidence Details"));
        dialog.show();
        // Typed key by key: the field takes the first 64 of the 70 digits and drops the last 6.
        QTest::keyClicks(dialog.CaseNumberLineEdit, QString(70, QLatin1Char('7')));
        QCOMPARE(dialog.CaseNumberLineEdit->text(), QString(64, QLatin1Char('7')));
        // The setting read again before every question.
        SetEvidenceOnSaving(true);
        dialog.NotesLineEdit->setPlainText(QStringLiteral("old"));
        // Empties the fields and reads the setting anew. The box is the setting's opposite, so the
        // stored true leaves it unticked.
        dialog.ResetFields();
        QVERIFY(!dialog.DontShowCheckBox->isChecked());
        QVERIFY(dialog.CaseNumberLineEdit->text().isEmpty() && dialog.NotesLineEdit->toPlainText().isEmpty());
    }

    // Blanks count as filled; the stored notes are trimmed, the other
    // values kept as typed; the labels are the dialog's own texts.
    void evidenceBlanksAccepted()
    {
        EvidenceOnSavingDlg dialog(0, nullptr);
        Fill(dialog, {"  ", " ", "   ", " ", "  \n  "});
        // No message is expected. Should one appear, the closer ends it and the check on its list
        // fails, where the test would otherwise hang.
        ModalCloser closer;
        QVERIFY(dialog.ValidateInput());
        QVERIFY(closer.seen.isEmpty());
        // A pair from before, to show that storing replaces the list and does not add to it.
        gSavingRunTexts.EvidenceDetails = {{"stale", "pair"}};
        dialog.StoreEvidenceDetails();
        // Five pairs in field order. The notes "  \n  " are trimmed to nothing, while the case
        // number keeps its two blanks. The stored labels lack the colon that the form shows.
        const Pairs expected = {{"Case Number", "  "},
                                {"Evidence Number", " "},
                                {"Examiner Name", "   "},
                                {"Unique Description", " "},
                                {"Notes", ""}};
        QCOMPARE(gSavingRunTexts.EvidenceDetails, expected);
    }

    // The first empty field in field order is named; nothing is stored.
    void evidenceEmptyField_data()
    {
        QTest::addColumn<int>("empty");
        QTest::addColumn<QString>("told");
        // The number is the position in Fill()'s list; the text is "title|text" as ModalCloser
        // records it.
        QTest::newRow("case number") << 0 << "Case Number|Enter a case number.";
        QTest::newRow("evidence number") << 1 << "Evidence Number|Enter an evidence number.";
        QTest::newRow("examiner") << 2 << "Examiner Name|Enter examiner name.";
        QTest::newRow("description") << 3 << "Unique Description|Enter unique description.";
        QTest::newRow("notes") << 4 << "Notes|Enter case notes.";
    }
    void evidenceEmptyField()
    {
        QFETCH(int, empty);
        QFETCH(QString, told);
        EvidenceOnSavingDlg dialog(0, nullptr);
        QStringList values = {"C-1", "E-2", "Examiner", "Disk", "Seized"};
        // For position 0 the notes are emptied as well, so two fields are empty and still only the
        // case number is asked for.
        values[empty].clear();
        // A later field empty too: the first one is still the one named.
        if (empty < 3)
            values[4].clear();
        Fill(dialog, values);
        ModalCloser closer;
        // The message runs modally inside this call, which returns once the closer has rejected
        // the message.
        QVERIFY(!dialog.ValidateInput());
        // Comparing the whole list also proves that there was a single message, not one for each
        // empty field.
        QCOMPARE(closer.seen, QStringList{told});
        QVERIFY(gSavingRunTexts.EvidenceDetails.isEmpty());
    }

    // Pasted notes: cut to 256 UTF-16 units with the cursor at the end,
    // never half a character; pasted markup arrives as its plain text.
    void evidenceNotesPasted_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("html");
        QTest::addColumn<QString>("kept");
        QTest::newRow("300 characters") << QString(300, QLatin1Char('n')) << false << QString(256, QLatin1Char('n'));
        QTest::newRow("exactly 256") << QString(256, QLatin1Char('x')) << false << QString(256, QLatin1Char('x'));
        // One character that takes two UTF-16 units.
        const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
        // The pair sits in units 256 and 257. A plain cut at 256 would keep its first half, so the
        // whole character goes and 255 units stay.
        QTest::newRow("a pair across the cut") << QString(255, QLatin1Char('a')) + pair + QString(40, QLatin1Char('b'))
                                               << false << QString(255, QLatin1Char('a'));
        // The tags vanish, the image leaves no text, and the words of the bold part and the link
        // remain.
        QTest::newRow("markup") << "<b>bold</b> <a href=\"http://x\">link</a><img src=\"x.png\">" << true
                                << "bold link";
    }
    void evidenceNotesPasted()
    {
        QFETCH(QString, pasted);
        QFETCH(bool, html);
        QFETCH(QString, kept);
        EvidenceOnSavingDlg dialog(0, nullptr);
        dialog.show();
        // Created without a parent, because the clipboard takes ownership in setMimeData().
        auto *data = new QMimeData;
        if (html) {
            // Both forms are offered, so the field has the choice between markup and plain text.
            data->setHtml(pasted);
            data->setText(kept);
        } else {
            data->setText(pasted);
        }
        QGuiApplication::clipboard()->setMimeData(data);
        dialog.NotesLineEdit->setFocus();
        dialog.NotesLineEdit->paste();
        QCOMPARE(dialog.NotesLineEdit->toPlainText(), kept);
        // After a cut the cursor has to stand at the new end, 256 for the 300 characters pasted.
        QCOMPARE(dialog.NotesLineEdit->textCursor().position(), kept.size());
        // The plain text would look the same if the formatting had been kept, so the field's HTML
        // is searched for the image, the bold weight and the link.
        QVERIFY(!dialog.NotesLineEdit->toHtml().contains(QLatin1String("<img")));
        QVERIFY(!dialog.NotesLineEdit->toHtml().contains(QLatin1String("font-weight:600")));
        QVERIFY(!dialog.NotesLineEdit->toHtml().contains(QLatin1String("href")));
    }

    // Every click on the box writes the setting at once; Cancel saves
    // nothing more, so the setting is the box's last state.
    void evidenceBoxClicksBeforeCancel_data()
    {
        // An even number of clicks ends with the box as it began, an odd number with it ticked.
        QTest::addColumn<int>("clicks");
        QTest::newRow("on and off") << 2;
        QTest::newRow("on") << 1;
        QTest::newRow("on, off, on") << 3;
    }
    void evidenceBoxClicksBeforeCancel()
    {
        QFETCH(int, clicks);
        // Starts with the question on, so that the box is unticked after ResetFields() and the
        // first click ticks it.
        SetEvidenceOnSaving(true);
        EvidenceOnSavingDlg dialog(0, nullptr);
        dialog.ResetFields();
        dialog.show();
        for (int i = 0; i < clicks; ++i) {
            ClickBox(dialog.DontShowCheckBox);
            // The setting is read back from the store after each click, not just at the end, and
            // is the opposite of the box each time.
            QCOMPARE(EvidenceOnSaving().toBool(), !dialog.DontShowCheckBox->isChecked());
        }
        QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
        // Cancel ends the dialog with Accepted too. A caller cannot go by the result and has to
        // ask which button is checked.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.CancelButton->isChecked());
        // Two clicks leave the box unticked and the setting true; one or three leave it ticked and
        // the setting false.
        QCOMPARE(EvidenceOnSaving().toBool(), clicks % 2 == 0);
        QVERIFY(gSavingRunTexts.EvidenceDetails.isEmpty());
    }

    // Skip with the box ticked turns the question off; when the question
    // is due at all: the forensic editions, an empty list, the setting on.
    void evidenceQuestionDue_data()
    {
        QTest::addColumn<int>("edition");
        // A QVariant and not a bool, so that an invalid one can stand for a key that was not
        // written at all.
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<bool>("detailsGiven");
        QTest::addColumn<bool>("due");
        QTest::newRow("forensic") << 6 << QVariant(true) << false << true;
        QTest::newRow("forensic toolkit") << 7 << QVariant(true) << false << true;
        QTest::newRow("standard edition") << 4 << QVariant(true) << false << false;
        QTest::newRow("first standard edition") << 1 << QVariant(true) << false << false;
        // An absent setting counts as off, in line with the ticked box that evidenceForm() finds
        // on a fresh store.
        QTest::newRow("setting absent") << 6 << QVariant() << false << false;
        QTest::newRow("setting off") << 6 << QVariant(false) << false << false;
        QTest::newRow("details given") << 6 << QVariant(true) << true << false;
    }
    void evidenceQuestionDue()
    {
        QFETCH(int, edition);
        QFETCH(QVariant, setting);
        QFETCH(bool, detailsGiven);
        QFETCH(bool, due);
        gApp.EditionCode = quint8(edition);
        // init() has emptied the stores, so skipping the write leaves the key absent.
        if (setting.isValid())
            SetEvidenceOnSaving(setting.toBool());
        if (detailsGiven)
            gSavingRunTexts.EvidenceDetails = {{"Case Number", "1"}};
        QCOMPARE(EvidenceQuestionDue(), due);
    }
    void evidenceSkipWithBoxTicked()
    {
        SetEvidenceOnSaving(true);
        // Checked first, so that the false at the end is known to come from the box and not from
        // the edition or the list.
        QVERIFY(EvidenceQuestionDue());
        EvidenceOnSavingDlg dialog(0, nullptr);
        dialog.ResetFields();
        dialog.show();
        ClickBox(dialog.DontShowCheckBox);
        QTest::mouseClick(dialog.SkipContinueButton, Qt::LeftButton);
        QVERIFY(dialog.SkipContinueButton->isChecked());
        // The click on the box has already written false; saving the box's state once more has to
        // leave it so.
        dialog.SaveShowSetting();
        QCOMPARE(EvidenceOnSaving(), QVariant(false));
        QVERIFY(!EvidenceQuestionDue());
    }

    // Escape and Enter close nothing, on the dialog or in a field; only a
    // button ends it.
    void evidenceKeysCloseNothing()
    {
        EvidenceOnSavingDlg dialog(0, nullptr);
        // Stays -1 if the dialog was gone after the keys, becomes 0 if it was still open, and 2 if
        // a key had checked one of the buttons.
        int result = -1;
        // Queued before exec() and run by its event loop, so the keys reach a dialog that is
        // really open.
        QTimer::singleShot(0, &dialog, [&] {
            for (QWidget *target : {static_cast<QWidget *>(&dialog), static_cast<QWidget *>(dialog.CaseNumberLineEdit),
                                    static_cast<QWidget *>(dialog.NotesLineEdit)}) {
                // Three targets with three keys each. In a plain QDialog, Escape rejects and Enter
                // presses the default button; both have to be without effect here.
                for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
                    QTest::keyClick(target, key);
            }
            // Lets a queued close take effect before the visibility is read.
            QCoreApplication::processEvents();
            if (dialog.isVisible())
                result = 0;
            for (QPushButton *button : {dialog.CancelButton, dialog.SkipContinueButton, dialog.SaveContinueButton})
                if (button->isChecked())
                    result = 2;
            // Ends exec(), which would not return otherwise, as the keys close nothing.
            QTest::mouseClick(dialog.CancelButton, Qt::LeftButton);
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(result, 0);
        QVERIFY(dialog.CancelButton->isChecked());
    }

    // The form's texts in the form's context, the dialog's own in the
    // class's, the stored labels translated; the window named by the edition.
    void evidenceTranslation()
    {
        gApp.ForensicToolkitTitle = QStringLiteral("Toolkit Title");
        // The edition whose window title comes from ForensicToolkitTitle.
        gApp.EditionCode = 7;
        EvidenceOnSavingDlg dialog(0, nullptr);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Toolkit Title"));
        ContextTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // Installing the translator queues the language event for the windows; the texts change
        // once it is delivered here.
        QCoreApplication::processEvents();
        QCOMPARE(dialog.CaseNumberLabel->text(), QStringLiteral("EvidenceOnSavingWdgt|Case Number:"));
        QCOMPARE(dialog.DontShowCheckBox->text(), QStringLiteral("EvidenceOnSavingWdgt|Don't show this message again"));
        QCOMPARE(dialog.TitleTextLabel()->text(), QStringLiteral("EvidenceOnSavingDlg|Evidence Details"));
        // The name comes from gApp and not from a translation, so the language change must not
        // touch it.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Toolkit Title"));
        Fill(dialog, {"1", "2", "3", "4", "5"});
        dialog.StoreEvidenceDetails();
        // The labels are translated when the details are stored, so the list keeps the language of
        // that moment.
        QCOMPARE(gSavingRunTexts.EvidenceDetails.first().first, QStringLiteral("EvidenceOnSavingDlg|Case Number"));
        QCOMPARE(gSavingRunTexts.EvidenceDetails.last().first, QStringLiteral("EvidenceOnSavingDlg|Notes"));
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::processEvents();
        // Two changes of language must not have altered the fixed size.
        QCOMPARE(dialog.size(), QSize(514, 304));
        // init() does not reset this title, so the test empties it itself.
        gApp.ForensicToolkitTitle.clear();
    }

    // A fresh store: all eight ticked with their default captions, and the
    // sixteen values written; an empty caption shows its default and stays
    // empty; a stored "false" tick is read.
    void tagFirstUseAndCaptions()
    {
        {
            // The block ends the popup before the INI file is read below.
            TaggingWdgt popup;
            popup.LoadTags();
            for (QCheckBox *box : popup.TagCheckBoxes())
                QVERIFY(box->isChecked());
            QCOMPARE(popup.Tag1TextLabel->text(), QStringLiteral("Category 1"));
            QCOMPARE(popup.Tag7TextLabel->text(), QStringLiteral("Category 7"));
            QCOMPARE(popup.BookMarkTextLabel->text(), QStringLiteral("Bookmark"));
        }
        auto ini = m_env->UserIni(ProductDataRecovery);
        QStringList keys = ini->allKeys();
        keys.sort();
        QStringList expected;
        // Two keys for each tag, name and mark. Both lists are sorted because the store returns
        // its keys in an order of its own.
        for (int tag = 1; tag <= kTagCount; ++tag)
            expected << TagNameKey(tag) << TagMarkKey(tag);
        expected.sort();
        QCOMPARE(keys, expected);
        for (int tag = 1; tag <= kTagCount; ++tag) {
            QCOMPARE(ini->value(TagMarkKey(tag)).toBool(), true);
            QCOMPARE(ini->value(TagNameKey(tag)).toString(), DefaultTagName(tag));
        }

        // Three cases at once: an empty caption, one that looks like markup, and a tick that is
        // off.
        ini->setValue(QStringLiteral("Tag3Name"), QString());
        ini->setValue(QStringLiteral("Tag4Name"), QStringLiteral("Drugs <b>x</b>"));
        ini->setValue(QStringLiteral("Tag6Mark"), false);
        // Writes the changes to the file before the next popup loads its tags.
        ini->sync();
        TaggingWdgt popup;
        popup.LoadTags();
        QCOMPARE(popup.Tag3TextLabel->text(), QStringLiteral("Category 3"));
        QCOMPARE(popup.Tag4TextLabel->text(), QStringLiteral("Drugs <b>x</b>"));
        // With plain text the label shows the angle brackets as typed; automatic detection could
        // take them for bold.
        QCOMPARE(popup.Tag4TextLabel->textFormat(), Qt::PlainText);
        QVERIFY(!popup.Tag6CheckBox->isChecked());
        QVERIFY(popup.Tag5CheckBox->isChecked());
        ini = m_env->UserIni(ProductDataRecovery);
        // Read through a new QSettings: the default caption is only shown and is not written back
        // over the empty one.
        QCOMPARE(ini->value(QStringLiteral("Tag3Name")).toString(), QString());
    }

    // OK stores all eight ticks; Cancel and Escape store nothing.
    void tagCloseButtons_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("stored");
        QTest::newRow("OK") << "ok" << int(QDialog::Accepted) << true;
        // Cancel and OK both give Accepted and differ in the checked button alone; Escape gives
        // Rejected.
        QTest::newRow("Cancel") << "cancel" << int(QDialog::Accepted) << false;
        QTest::newRow("Escape") << "escape" << int(QDialog::Rejected) << false;
    }
    void tagCloseButtons()
    {
        QFETCH(QString, close);
        QFETCH(int, result);
        QFETCH(bool, stored);
        TaggingWdgt popup;
        popup.LoadTags();
        // Runs inside exec(). LoadTags() found a fresh store and ticked all boxes, so the two
        // clicks take ticks away.
        QTimer::singleShot(0, &popup, [&] {
            ClickBox(popup.Tag2CheckBox);
            ClickBox(popup.BookMarkCheckBox);
            if (close == QLatin1String("ok"))
                QTest::mouseClick(popup.ApplyButton, Qt::LeftButton);
            else if (close == QLatin1String("cancel"))
                QTest::mouseClick(popup.CancelButton, Qt::LeftButton);
            else
                QTest::keyClick(&popup, Qt::Key_Escape);
        });
        QCOMPARE(popup.exec(), result);
        QCOMPARE(popup.ApplyButton->isChecked(), close == QLatin1String("ok"));
        QCOMPARE(popup.CancelButton->isChecked(), close == QLatin1String("cancel"));
        // The caller's part after OK.
        if (result == QDialog::Accepted && popup.ApplyButton->isChecked())
            popup.SaveTagMarks();
        const auto ini = m_env->UserIni(ProductDataRecovery);
        for (int tag = 1; tag <= kTagCount; ++tag) {
            const bool changed = tag == 2 || tag == kBookmarkTag;
            // Tags 2 and the bookmark read false only after OK. The other six stay true in each
            // row, which shows that saving writes the boxes' real states.
            QCOMPARE(ini->value(TagMarkKey(tag)).toBool(), !(stored && changed));
        }
    }

    // Every rectangle times the scale, cut to an integer; the popup 100 x
    // scale below the sum of the window's and the anchor's corner; after a
    // language change the same.
    void tagGeometry_data()
    {
        QTest::addColumn<float>("scale");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("cancel");
        QTest::addColumn<QRect>("bookmark");
        QTest::newRow("1.0") << 1.0f << QSize(136, 245) << QRect(22, 220, 50, 16) << QRect(2, 190, 122, 21);
        // 245 x 1.5 is 367.5 and becomes 367; the bookmark's height 21 x 1.5 is 31.5 and becomes
        // 31.
        QTest::newRow("1.5") << 1.5f << QSize(204, 367) << QRect(33, 330, 75, 24) << QRect(3, 285, 183, 31);
        // 22 x 1.25 is 27.5 and becomes 27, 50 x 1.25 is 62.5 and becomes 62. Rounding to the
        // nearest would give 28 and 63.
        QTest::newRow("1.25") << 1.25f << QSize(170, 306) << QRect(27, 275, 62, 20) << QRect(2, 237, 152, 26);
    }
    void tagGeometry()
    {
        QFETCH(float, scale);
        QFETCH(QSize, size);
        QFETCH(QRect, cancel);
        QFETCH(QRect, bookmark);
        // Set before the popup is built, which takes its size and rectangles from the scale.
        gApp.UiScale = scale;
        TaggingWdgt popup;
        QCOMPARE(popup.size(), size);
        QCOMPARE(popup.CancelButton->geometry(), cancel);
        QCOMPARE(popup.BookMarkFrame->geometry(), bookmark);
        QCOMPARE(popup.Tag7Frame->geometry(), QRect(int(2 * scale), int(162 * scale), int(122 * scale),
                                                    int(21 * scale)));
        popup.MoveBelowAnchor(QRect(100, 50, 1050, 690), QRect(300, 41, 30, 30));
        // The corners add up to (100 + 300, 50 + 41). At scale 1.25 the popup lies 125 lower, at
        // (400, 216). The widths and heights of the two rectangles play no part.
        QCOMPARE(popup.pos(), QPoint(400, 91 + int(100.0f * scale)));
        ContextTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QCoreApplication::processEvents();
        QCOMPARE(popup.ApplyButton->text(), QStringLiteral("TaggingWdgt|OK"));
        QCOMPARE(popup.label->text(), QStringLiteral("TaggingWdgt|Select Tags"));
        // New texts must not bring back unscaled rectangles or add the scale a second time.
        QCOMPARE(popup.size(), size);
        QCOMPARE(popup.CancelButton->geometry(), cancel);
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::processEvents();
    }

    // A left or right press on OK or Cancel raises the floating window
    // behind; a middle one does not; the press still reaches the button.
    void tagPressesRaiseFloatingWindows()
    {
        QWidget host;
        // Panel and cover are siblings. raise() moves a widget to the end of its parent's list of
        // children, so the last child is the one on top.
        auto *panel = new QWidget(&host);
        auto *cover = new QWidget(&host);
        host.show();
        gApp.TopWindowList = {{panel, QPoint()}};
        TaggingWdgt popup;
        popup.show();
        const struct
        {
            Qt::MouseButton button;
            bool raised;
        } presses[] = {{Qt::LeftButton, true}, {Qt::RightButton, true}, {Qt::MiddleButton, false}};
        for (QPushButton *button : {popup.ApplyButton, popup.CancelButton}) {
            for (const auto &press : presses) {
                // Puts the panel below again before each press, so that an earlier raise cannot
                // pass for a new one.
                cover->raise();
                QTest::mousePress(button, press.button, {}, QPoint(4, 4));
                QCOMPARE(host.children().last() == panel, press.raised);
                // Only a left press pushes the button down, although the right one raises the
                // windows too.
                QCOMPARE(button->isDown(), press.button == Qt::LeftButton);
                QTest::mouseRelease(button, press.button, {}, QPoint(4, 4));
                // Releasing the left button completes a click, which can close the popup; it is
                // shown again for the next press.
                if (!popup.isVisible())
                    popup.show();
            }
        }
        // The list points at the panel, which is deleted with its host at the end of this test.
        gApp.TopWindowList.clear();
    }

    // The title pages: texts, the title letting clicks through, the
    // colours per theme, a language change.
    void titlePages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::newRow("find file") << 27 << "FindFileByHashWdgt" << "Find File By Hash"
                                   << "Find Files if we give hash values as input.";
        QTest::newRow("verify image") << 28 << "VerifyImageByHashWdgt" << "Verify Case Image"
                                      << "Verify case image if we give hash value as input.";
    }
    void titlePages()
    {
        QFETCH(int, page);
        QFETCH(QString, context);
        QFETCH(QString, title);
        QFETCH(QString, description);
        QWidget window;
        window.resize(1050, 553);
        // Owned by the window, its parent, and deleted with it.
        HashTitlePage *shown = nullptr;
        if (page == 27)
            shown = new FindFileByHashWdgt(&window);
        else
            shown = new VerifyImageByHashWdgt(&window);
        QCOMPARE(shown->objectName(), page == 27 ? QStringLiteral("FindFileByHashWidget")
                                                 : QStringLiteral("VerifyCaseImageByHashWidget"));
        // The page has the frameless flag and is still a plain child, not a window of its own.
        QCOMPARE(shown->windowType(), Qt::Widget);
        QVERIFY(shown->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(shown->TitleLabel()->text(), title);
        QCOMPARE(shown->DescriptionLabel()->text(), description);
        QCOMPARE(shown->TitleLabel()->font().pointSize(), 16);
        QVERIFY(shown->m_pMaximizedSpacer->isHidden());
        for (quint8 theme : {ThemeLight, ThemeDark, ThemeVibrant}) {
            gApp.Theme = theme;
            // One static function colours both pages; it is given the page to work on.
            VerifyImageByHashWdgt::SetThemePalette(shown);
            const QColor titleColour = theme == ThemeLight ? QColor(19, 19, 19) : QColor(Qt::white);
            const QColor descColour = theme == ThemeLight ? QColor(Qt::black) : QColor(Qt::white);
            // Checked for all three groups, because a label in an inactive window or a disabled
            // one takes its colour from another group.
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                QCOMPARE(shown->TitleLabel()->palette().color(group, QPalette::WindowText), titleColour);
                QCOMPARE(shown->DescriptionLabel()->palette().color(group, QPalette::WindowText), descColour);
            }
        }
        shown->resize(1050, 553);
        window.show();
        QCoreApplication::processEvents();
        // A click on the title goes to the page below it.
        const QPoint onTitle = shown->TitleLabel()->mapTo(&window, shown->TitleLabel()->rect().center());
        PressReceivers receivers;
        // Installed on the application so that it sees the press wherever it goes, and removed
        // before the texts are checked.
        qApp->installEventFilter(&receivers);
        // Sent to the window and not to the label, so that Qt itself looks up the widget under the
        // point. A click aimed at the label would skip that step.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onTitle);
        qApp->removeEventFilter(&receivers);
        QVERIFY(!receivers.widgets.isEmpty());
        QVERIFY(!receivers.widgets.contains(shown->TitleLabel()));
        // The first receiver is the widget that Qt found at the point; later entries would be
        // parents offered the same press.
        QVERIFY(receivers.widgets.first() == shown->findChild<QLabel *>(QStringLiteral("BackgroundLabel")));
        const QRect layoutBefore = shown->DescriptionLabel()->geometry();
        ContextTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QCoreApplication::processEvents();
        QCOMPARE(shown->TitleLabel()->text(), context + QLatin1Char('|') + title);
        QCOMPARE(shown->DescriptionLabel()->text(), context + QLatin1Char('|') + description);
        QCOMPARE(shown->windowTitle(), QString());
        // Retranslating sets new texts but must not lay the page out again.
        QCOMPARE(shown->DescriptionLabel()->geometry(), layoutBefore);
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::processEvents();
        // Without the translator the source text is back, so the texts follow each language event
        // and not just the first.
        QCOMPARE(shown->TitleLabel()->text(), title);
    }

    // The four scan starts empty both evidence lists; a step that starts
    // no scan keeps them.
    void scanStartsEmptyTheLists_data()
    {
        QTest::addColumn<unsigned>("barId");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("Recover From") << 2u << true;
        QTest::newRow("Resume") << 8u << true;
        QTest::newRow("RAID page") << 18u << true;
        QTest::newRow("virtual-machine mount") << 12u << true;
        // The counter-example: without it, a bar that emptied the lists on every step would pass.
        QTest::newRow("What To Recover") << 1u << false;
    }
    void scanStartsEmptyTheLists()
    {
        QFETCH(unsigned, barId);
        QFETCH(bool, emptied);
        RecoverFromWdgt recoverFrom;
        VirtualMachineWindow virtualMachine;
        // The source hands out pointers to this function's own widgets, so it must not stay
        // registered after they are gone.
        SetScanBarTargetSource([&] {
            ScanBarTargets targets;
            targets.recoverFrom = &recoverFrom;
            targets.virtualMachine = &virtualMachine;
            return targets;
        });
        CustomScanWidget bar;
        // Both lists are filled first, so an empty one afterwards can only come from the click.
        gSavingRunTexts.EvidenceDetails = {{"Case Number", "7"}};
        gSavingRunTexts.EvidenceSourceDetails = {{"Acquisition Name", "disk.E01"}};
        // Ends any modal dialog that a start may open, so the test goes on; what was shown is not
        // checked here.
        ModalCloser closer;
        bar.SetItemClicked(barId);
        QCoreApplication::processEvents();
        // Taken back before the checks, since a failing one returns at once and would leave a
        // source that points at deleted widgets.
        SetScanBarTargetSource(nullptr);
        QCOMPARE(gSavingRunTexts.EvidenceDetails.isEmpty(), emptied);
        QCOMPARE(gSavingRunTexts.EvidenceSourceDetails.isEmpty(), emptied);
    }

    // Both dialogs in each theme over a themed window, their pictures found.
    void themes()
    {
        for (quint8 theme : {ThemeLight, ThemeDark, ThemeVibrant}) {
            gApp.Theme = theme;
            // Vibrant is given 9, the same number that OverThemedWindow() uses for its page style.
            EvidenceOnSavingDlg evidence(theme == ThemeVibrant ? 9 : 0, nullptr);
            evidence.show();
            QVERIFY(evidence.PixmapLabel->pixmap() && !evidence.PixmapLabel->pixmap()->isNull());
            TaggingWdgt popup;
            popup.LoadTags();
            popup.show();
            QVERIFY(popup.lineLabel->pixmap() && !popup.lineLabel->pixmap()->isNull());
            QVERIFY(popup.BookMarkPixLabel->pixmap() && !popup.BookMarkPixLabel->pixmap()->isNull());
            const QColor caption = theme == ThemeVibrant ? QColor(Qt::white)
                                   : theme == ThemeDark  ? QColor(171, 171, 171)
                                                         : QColor(Qt::black);
            QCOMPARE(popup.Tag1TextLabel->palette().color(QPalette::WindowText), caption);
            // Captures the path between the brackets of each url(...) in a style sheet.
            const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
            int named = 0;
            for (QWidget *root : {static_cast<QWidget *>(&evidence), static_cast<QWidget *>(&popup)}) {
                // findChildren() does not include the widget it is called on, so the root's own
                // sheet is put in first.
                QStringList sheets{root->styleSheet()};
                for (QWidget *w : root->findChildren<QWidget *>())
                    sheets << w->styleSheet();
                for (auto it = url.globalMatch(sheets.join(QString())); it.hasNext(); ++named) {
                    const QString path = it.next().captured(1);
                    // The path is the failure message, so a picture that cannot be found is named.
                    QVERIFY2(QFile::exists(path), qPrintable(path));
                }
            }
            // Guards the loop above: if the pattern matched little or nothing, no path would be
            // tested and the check would pass without meaning.
            QVERIFY(named >= 10);
            Keep(OverThemedWindow(&evidence), QStringLiteral("evidence_dialog_%1").arg(ThemeName(theme)));
            Keep(OverThemedWindow(&popup), QStringLiteral("tag_popup_%1").arg(ThemeName(theme)));
        }
    }
};

// Creates the QApplication that the widgets need and then runs the slots; the moc output below
// belongs to the class declared in this source file.
QTEST_MAIN(TstForensicDialogs)
#include "tst_forensic_dialogs.moc"
