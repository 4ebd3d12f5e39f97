// The video repair program's questions and messages on the dialogs' frame:
// the advanced-repair explanation that leads on to the sample-video dialog,
// the sample-video dialog, the exit and stop questions, the two messages
// with a check mark, and the window's yes/no question. The window creates
// them and fills in what depends on the moment; its own slots are connected
// to the buttons whose effect is the window's.
#pragma once

#include "video_repair/ui/VideoDialogs.h"

#include <QPointer>

#include <functional>

class ReferenceFileDlg;

// Explains advanced repair for a severely damaged video; Next hides it and
// runs the sample-video dialog, Learn More opens the active language's page.
// Freed once it closes: one is created for each "Advance Repair" press.
class AdvancedRepairDlg : public VideoDialog, public Ui::AdvancedRepair
{
    Q_OBJECT
public:
    AdvancedRepairDlg(QWidget *window, QString path);
    void SetLanguageGeometry() override;

    // The sample-video dialog Next ran; null before.
    ReferenceFileDlg *ReferenceDialog() const { return m_reference; }

public slots:
    void OnCancle();
    void OnclickedNextDialog();
    void onlearnmorelinkclicked();

protected:
    void Retranslate() override;

private:
    void StyleTexts();
    QPointer<ReferenceFileDlg> m_reference;
};

// The exit question: "YesBtn" or "NoBtn" into gKinoveld.CloseDialogChoice
// when one of them is pressed.
class CloseApplicationDlg : public VideoDialog, public Ui::CloseDlg
{
    Q_OBJECT
public:
    explicit CloseApplicationDlg(QWidget *parent);
    void SetLanguageGeometry() override;

public slots:
    void CloseApplication();
    void CloseApplication1();

protected:
    void Retranslate() override;

private:
    void StyleTexts();
};

// Asks for a sample video of the same format and device. Repair and "Apply
// to all files of same format." stay disabled until a sample is chosen,
// which becomes the engine's reference video.
class ReferenceFileDlg : public VideoDialog, public Ui::ReferenceFileDlg
{
    Q_OBJECT
public:
    ReferenceFileDlg(QWidget *window, QString path);
    void SetLanguageGeometry() override;

    // The open-file dialog of Browse (default: the system's); empty when
    // cancelled. Tests put their own in.
    static inline std::function<QString(QWidget *parent, const QString &caption, const QString &filter)> ChooseFile;
    static QString VideoFilter();

public slots:
    void OnBrowseRefrenceFile();
    void OnCancle();

protected:
    void Retranslate() override;

private:
    void StyleTexts();
};

// "Video file repaired successfully!" (or the caller's text) with a check
// mark and OK.
class ReferenceRepairedDlg : public VideoDialog, public Ui::RefDialog
{
    Q_OBJECT
public:
    explicit ReferenceRepairedDlg(QWidget *parent = nullptr);
    void SetLanguageGeometry() override;

public slots:
    void OnOk();

protected:
    void Retranslate() override;

private:
    void StyleTexts();
};

// The stop question; its Yes and No reach the window's slots, which the
// window connects each time before it shows the dialog.
class StopDlg : public VideoDialog, public Ui::StopDialog
{
    Q_OBJECT
public:
    explicit StopDlg(QWidget *parent);
    void SetLanguageGeometry() override;

protected:
    void Retranslate() override;

private:
    void StyleTexts();
};

// A message with a check mark and OK, set by the caller into repairedLabl.
// Its "What is a reference file?" button is never shown.
class repairFinishDialog : public VideoDialog, public Ui::repairFinishDialog
{
    Q_OBJECT
public:
    repairFinishDialog(QWidget *parent, int, int);
    void SetLanguageGeometry() override;

public slots:
    void OnReferenceBtn();
    void OnOK();

protected:
    void Retranslate() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void StyleTexts();
};

// Where the repaired videos go: they stay where the repair wrote them, or
// are copied into a folder the user picks. Save reports the choice through
// SavedMsg or CustomLocation and leaves closing to the window.
class SaveDlgClass : public VideoDialog, public Ui::SaveDlg
{
    Q_OBJECT
public:
    explicit SaveDlgClass(QWidget *parent);
    void SetLanguageGeometry() override;
    // Back to the source location, no folder shown, Save enabled.
    void Reset();
    QString ChosenFolder() const { return m_folder; }

    // The folder chooser of Browse (default: the system's, from the home
    // folder); empty when cancelled. Tests put their own in.
    static inline std::function<QString(QWidget *parent, const QString &title)> ChooseFolder;

signals:
    void CustomLocation(const QString &folder);
    void SavedMsg();

public slots:
    void OnCancle();
    void OnBrowseBtn();
    void OnChnageLocOfRepairedFiles();
    void OnSaveFiles();
    void OnDefaultLoc();

protected:
    void Retranslate() override;

private:
    void StyleTexts();
    QString m_folder;
};

// A yes/no question set by the caller into label_2; the answer goes into
// gKinoveld.QuestionAnswerYes.
class QuestionDlgClass : public VideoDialog, public Ui::CloseDlg
{
    Q_OBJECT
public:
    explicit QuestionDlgClass(QWidget *parent = nullptr);
    void SetLanguageGeometry() override;
    void SetMessage(const QString &text);

public slots:
    void OnYesBtn();
    void CloseApplication();

protected:
    void Retranslate() override;

private:
    void StyleTexts();
    QString m_message;
};
