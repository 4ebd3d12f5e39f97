// The case creation page (main-window page 26): runs the case job over the
// case record and the evidence, lists the case's settings while it runs,
// turns the busy animation, shows the evidence, the sector being read and
// the ring of the scan bar, and offers Stop. When the job ends the settings
// give way to the report lines the job sent, and a message tells how the
// case ended: "Case Created" only when every sector was written (and read
// back); a stopped or failed case says so, with the reason.
//
// A case runs exactly while GlobalApp::ScanRunning is set: meanwhile Back
// and closing the main window do nothing. The option menu stays disabled
// after a case until Back returns to the evidence list.
#pragma once

#include "forensic/engine/ForensicCreateCase.h"
#include "forensic/engine/ThreadForensicCreateCase.h"
#include "ui/results/ResultPageThreads.h"

#include <QList>
#include <QMainWindow>

#include <functional>

class MyButton;
class QFrame;
class QLabel;
class QTextBrowser;

class ForensicImagingWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit ForensicImagingWdgt(QWidget *parent = nullptr);
    // Waits for a running case (closing is refused meanwhile, so it is short).
    ~ForensicImagingWdgt() override;

    void SetThemePalette();
    void SetThemeButtonStyle();
    // Empty values, the settings frame shown, the report browser cleared and hidden.
    void ResetPage();
    // Fills the settings from the case record, disables Back, About and the
    // option menu and starts the animation and the case.
    void StartCaseCreation();
    // The main window is being closed: nothing while a case runs, else the
    // "Exit" question and, on Yes, the end of the program.
    void ConfirmExit();
    // The settings of the case record into the value labels.
    void ShowCaseSummary();

    bool CaseRunning() const;
    // The thread the page starts and listens to: the page's own, or another
    // that outlives its use here (null gives the page its own back).
    void UseCaseThread(ThreadForensicCreateCase *thread);
    ThreadForensicCreateCase *CaseThread() const { return m_thread; }
    // How the last case ended; the case writer's outcome unless replaced.
    std::function<CaseOutcome()> OutcomeSource;

    // The end message of an outcome: heading and text.
    static QString OutcomeHeading(CaseOutcome outcome);
    static QString OutcomeMessage(CaseOutcome outcome);
    // The summary texts of the record's codes; empty for an unknown code.
    static QString ImageTypeText(int outputFormat);
    static QString CompressionText(int level);
    static QString FragmentText(int splitMode, qint64 fragmentBytes);
    static QString HashText(int code);
    // "Physical Disk: " ... by DriveKind; empty for the other kinds.
    static QString EvidencePrefix(int driveKind);
    // The question of the Exit dialog, naming the product or edition.
    static QString ExitQuestion();

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *m_pBackgroundLabel = nullptr;
    MyButton *m_pBackButton = nullptr;
    QLabel *m_pTitleLabel = nullptr;
    QLabel *m_pAnimationLabel = nullptr;
    QFrame *frame = nullptr;
    QLabel *CaseDetailsLabel = nullptr;
    QLabel *CaseNumberKeyLabel = nullptr;
    QLabel *CaseNumberValueLabel = nullptr;
    QLabel *EvidenceNumberKeyLabel = nullptr;
    QLabel *EvidenceNumberValueLabel = nullptr;
    QLabel *ExaminerNameKeyLabel = nullptr;
    QLabel *ExaminerNameValueLabel = nullptr;
    QLabel *UDKeyLabel = nullptr;
    QLabel *UDValueLabel = nullptr;
    QLabel *NotesKeyLabel = nullptr;
    QLabel *NotesValueLabel = nullptr;
    QLabel *ImageTypeKeyLabel = nullptr;
    QLabel *ImageTypeValueLabel = nullptr;
    QLabel *CompressionKeyLabel = nullptr;
    QLabel *CompressionValueLabel = nullptr;
    QLabel *FragmentSizeKeyLabel = nullptr;
    QLabel *FragmentSizeValueLabel = nullptr;
    QLabel *HashKeyLabel = nullptr;
    QLabel *HashValueLabel = nullptr;
    QLabel *SourceDriveKeyLabel = nullptr;
    QLabel *SourceDriveValueLabel = nullptr;
    QLabel *PathKeyLabel = nullptr;
    QLabel *PathValueLabel = nullptr;
    QLabel *OffsetKeyLabel = nullptr;
    QLabel *OffsetValueLabel = nullptr;
    QFrame *TextBrowserFrame = nullptr;
    QTextBrowser *textBrowser = nullptr;

    // The index of the next animation picture, and the pictures while the
    // animation runs.
    int AnimationIndex() const { return m_animationFrames.Next(); }
    int AnimationFrameCount() const { return m_animationFrames.Count(); }

public slots:
    void TextWriteInBrowser(const QString &info, const QString &value);
    void OnImageRotateStart();
    void OnSetImageAtIndex();
    void OnImageRotateFinish();
    void OnStop();
    void OnFinishImageCreate(bool stopFlag);
    void OnCreateCaseProgressReset();
    void OnMaximumCreateCaseProgress(unsigned long maximum);
    void OnCreateCaseProgressValue(unsigned long value);
    void OnCreateCaseDisplayLable(const QString &name, long long firstSector, long long lastSector);
    void OnBadSectorValue();
    void OnCreateBadImageProgressValue();
    void OnCreateCaseSectorRead(const QString &text);
    void OnBackPage();
    void OnMousePressed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildPage();
    void RetranslatePage();
    void ApplyLanguageGeometry();
    void ConnectCaseThread(bool connectIt);
    void ConnectStopButton();
    void ShowStillPicture();
    void ShowEndMessage(CaseOutcome outcome);
    QList<QLabel *> KeyLabels() const;
    QList<QLabel *> ValueLabels() const;
    QRect MainWindowArea() const;

    ThreadForensicCreateCase m_ownThread;
    ThreadForensicCreateCase *m_thread = &m_ownThread;
    ThreadScanAnimation m_animation;
    BusyPictures m_animationFrames;
    bool m_caseEnded = true;
};
