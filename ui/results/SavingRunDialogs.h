// The dialogs of a running save: its progress window (three text lines, the
// item bar and the per-file bar, Stop with its confirmation), the abort
// question asked before the worker's next block once Stop was confirmed,
// and the reading-error question. The questions write the worker's answer
// ints and close; closing them otherwise writes nothing.
#pragma once

#include "ui/kit/KitDialog.h"

class QCheckBox;
class QProgressBar;
class QTextEdit;

class QSavingProgress : public KitDialog
{
    Q_OBJECT
public:
    QSavingProgress(int pageId, bool hashMode, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;
    bool HashMode() const { return m_hashMode; }

    QPushButton *stopBtn = nullptr;
    QProgressBar *prgBarTemp = nullptr;
    QTextEdit *prgMsg1 = nullptr;
    QTextEdit *prgMsg2 = nullptr;
    QTextEdit *prgMsg3 = nullptr;
    QProgressBar *prgBarMain = nullptr;

public slots:
    // Asks "Abort Saving" (or the hash run's question); Yes sets
    // GlobalApp::SavingStopRequested. Nothing while no run is under way.
    void OnStopSaving();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    bool m_hashMode = false;
};

class QAbortSaving : public KitDialog
{
    Q_OBJECT
public:
    QAbortSaving(int pageId, const QString &fileName, int *answer);

    void ApplyLanguageGeometry() override;

    QLabel *labelAbortMsg = nullptr;
    QPushButton *continueSaveBtn = nullptr;
    QPushButton *saveAbortBtn = nullptr;
    QPushButton *AbortNowBtn = nullptr;

public slots:
    void oncontinueSaveBtnClick();
    void onsaveAbortBtnClick();
    void onAbortNowBtnClick();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void Answer(int value);
    QString m_fileName;
    int *m_answer = nullptr;
};

class QInfoDlg : public KitDialog
{
    Q_OBJECT
public:
    QInfoDlg(int pageId, int *reply, int *forAll, const QString &message);

    void ApplyLanguageGeometry() override;

    QPushButton *ContinueBtn = nullptr;
    QLabel *label_Msg = nullptr;
    QCheckBox *CheckForAll = nullptr;
    QPushButton *IgnoreBtn = nullptr;
    QLabel *label = nullptr;

public slots:
    void onContinueBtnClick();
    void onIgnoreBtnClick();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void Answer(int reply);
    int *m_reply = nullptr;
    int *m_forAll = nullptr;
};
