// The photo repair program's seven small frameless dialogs: the advanced
// repair offer, the sample-file choice, the back, exit and stop questions,
// and the saving-finished and repair-finished notices. Each builds its form,
// sets its window kind, lays itself out from its language's table times the
// scale, styles itself with the pictures of the scale and wires its buttons.
// Every one is dragged by its title strip and follows language changes.
#pragma once

#include "photo_repair/ui/DialogForms.h"
#include "ui/repair_kit/LayoutTable.h"
#include "ui/repair_kit/TitleStripDrag.h"

#include <QDialog>
#include <QStringList>

#include <functional>

// Registers the program's pictures (":/images/96-DPI/...", 120-DPI,
// 144-DPI); the dialogs call it themselves, start-up once for the rest.
void InitPhotoRepairPictures();

// What the family shares: the drag by the title strip and the layout table.
class PhotoDialog : public QDialog
{
    Q_OBJECT
public:
    // The rectangles of a widget in the current table, unscaled.
    const LayoutTable &Layout() const { return m_layout; }

    // Lays the dialog out from its language's table times the scale.
    virtual void SetLanguageGeometry() = 0;

protected:
    PhotoDialog(QWidget *parent, int stripWidth);
    // On a language change: the form's texts, then the dialog's own texts,
    // fonts and styles, then the layout.
    virtual void RetranslateForm() = 0;
    virtual void ApplyTexts() = 0;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void ApplyLayout(const LayoutTable &table);
    // The title strip's look and text, the common frame, title icon and
    // bottom bar styles (title icon and bottom bar may be null).
    void StyleCommon(QFrame *frame, QLabel *strip, const QString &title, QLabel *titleIcon, QLabel *bottomBar);
    // Rounds the corners of the window with a mask of its size.
    void RoundCorners();

    LayoutTable m_layout;

private:
    TitleStripDrag m_drag;
};

class ReferenceFileDlg;

class AdvancedRepairDlg : public PhotoDialog, public Ui::AdvancedRepair
{
    Q_OBJECT
public:
    AdvancedRepairDlg(QWidget *owner, const QString &text, ReferenceFileDlg *reference);
    void SetLanguageGeometry() override;
    // The suffix of the damaged file ("jpg", "HEIC", ...): picks the sample
    // kind that "Next" asks for.
    QString FileSuffix;

public slots:
    void OnclickedNextDialog();
    void OnCancle();

protected:
    void RetranslateForm() override { retranslateUi(this); }
    void ApplyTexts() override;

private:
    ReferenceFileDlg *m_reference;
};

class ReferenceFileDlg : public PhotoDialog, public Ui::ReferenceFileDlg
{
    Q_OBJECT
public:
    ReferenceFileDlg(QWidget *owner, const QString &text);
    void SetLanguageGeometry() override;
    // Readies the dialog for a damaged file of this suffix: empty path,
    // check box cleared and disabled, Repair disabled with its pictures and
    // text, the prompt and the file filter of the file's kind.
    void PrepareFor(const QString &suffix);
    bool ForHeic() const { return m_heic; }
    // The file chooser; tests put their own in. Arguments: parent, caption,
    // start folder, filter.
    static inline std::function<QString(QWidget *, const QString &, const QString &, const QString &)> ChooseFile;
    // Why a chosen file cannot serve as the sample, in a sentence; empty
    // when it can. Unset: every file is taken.
    std::function<QString(const QString &)> SampleProblem;

signals:
    void RepairFile();

public slots:
    void OnBrowseRefrenceFile();
    void OnCancle();
    void OnHideDialog();

protected:
    void RetranslateForm() override { retranslateUi(this); }
    void ApplyTexts() override;

private:
    void StyleRepairButton();
    bool m_heic = false;
};

// The back and the exit questions: Yes and No store the pressed button's
// object name in PhotoAnswers::CloseDialogSender and close. Each showing
// starts with it empty, so a close without a button (Escape) counts as No.
class BackApplicationDlg : public PhotoDialog, public Ui::BackDlg
{
    Q_OBJECT
public:
    explicit BackApplicationDlg(QWidget *parent = nullptr);
    void SetLanguageGeometry() override;

public slots:
    void CloseApplication();

protected:
    void showEvent(QShowEvent *event) override;
    void RetranslateForm() override { retranslateUi(this); }
    void ApplyTexts() override;

private:
};

class CloseApplicationDlg : public PhotoDialog, public Ui::CloseDlg
{
    Q_OBJECT
public:
    explicit CloseApplicationDlg(QWidget *parent = nullptr);
    void SetLanguageGeometry() override;

public slots:
    void CloseApplication();

protected:
    void showEvent(QShowEvent *event) override;
    void RetranslateForm() override { retranslateUi(this); }
    void ApplyTexts() override;

private:
    void ApplyPictures();
};

// Yes asks the running repair to stop (RepairState::AbortRequested); No
// closes and the repair goes on.
class StopDlg : public PhotoDialog, public Ui::StopDialog
{
    Q_OBJECT
public:
    explicit StopDlg(QWidget *parent = nullptr);
    void SetLanguageGeometry() override;

public slots:
    void OnStopProcess();
    void OnCancle();

protected:
    void RetranslateForm() override { retranslateUi(this); }
    void ApplyTexts() override;

private:
};

// OK clears the copy-name counter of the saving (RepairState::CopyCounter);
// "Click here" opens the destination folder.
class SavingFinishDlg : public PhotoDialog, public Ui::SavingFinishDlg
{
    Q_OBJECT
public:
    SavingFinishDlg(QWidget *parent, const QString &destinationPath);
    void SetLanguageGeometry() override;
    // What the save did: "Image(s) saved successfully." only when every file
    // tried was written; otherwise how many of how many, and the list
    // (FailureList) of each file not saved with its reason.
    void ShowOutcome(int written, int tried, const QStringList &failures);
    QTextEdit *FailureList() const { return m_failureList; }

public slots:
    void OnOK();
    void ShowDestPath();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void RetranslateForm() override { retranslateUi(this); }
    void ApplyTexts() override;

private:
    int m_written = -1; // -1: no outcome given (every file taken as saved)
    int m_tried = 0;
    QStringList m_failures;
    QTextEdit *m_failureList = nullptr;
};

// The notice with one OK: the end of a repair run and the program's other
// notices; callers fill repairedLabl and may replace title and picture.
class repairFinishDialog : public PhotoDialog, public Ui::repairFinishDialog
{
    Q_OBJECT
public:
    explicit repairFinishDialog(QWidget *parent = nullptr);
    void SetLanguageGeometry() override;
    // The same dialog as a notice: `title` in the strip, `text` beside the
    // notice's own picture (not the repair's tick).
    void ShowAsNotice(const QString &title, const QString &text);

public slots:
    void OnOK();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void RetranslateForm() override { retranslateUi(this); }
    void ApplyTexts() override;

private:
};
