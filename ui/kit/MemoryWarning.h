// The two low-memory dialogs of a running scan. `MemoryWarning` asks
// whether to go on ("Continue" writes 2 into the caller's int, "Abort Scan"
// writes 1; any other end leaves the int as it was); `MemoryWarnConfirm`
// tells that the scan goes on but may end abruptly ("OK" only).
#pragma once

#include "ui/kit/KitDialog.h"

// What both share: the warning icon, the text ("TopDescLabel") and the
// button strip ("frame") with its buttons at the right end.
class MemoryDialogBase : public KitDialog
{
    Q_OBJECT
public:
    QLabel *PixmapLabel = nullptr;
    QLabel *TopDescLabel = nullptr;
    QFrame *frame = nullptr;

protected:
    MemoryDialogBase(int pageId, const char *formName, QWidget *parent);
    // The strip's grid: a stretching column, then each button followed by
    // a 10-pixel column.
    void LayOutButtons(std::initializer_list<QPushButton *> buttons);
    // The construction steps after the buttons' styles.
    void FinishMemoryDialog(const QString &title);
};

// A warning that asks whether the scan goes on: "continue" writes 2 into the
// caller's int, "abort" writes 1, and both close the dialog; any other end
// leaves the int as it was. `answer` may be null.
class ContinueOrAbortDialog : public MemoryDialogBase
{
    Q_OBJECT
public slots:
    void onContinueScanBtnClick();
    void onAbortImmediatlyBtnClick();

protected:
    ContinueOrAbortDialog(int pageId, const char *formName, int *answer, QWidget *parent);
    // Styles the pair, connects its clicks, sets the title and lays out the strip.
    void FinishQuestion(QPushButton *continueBtn, QPushButton *abortBtn, const QString &title);

private:
    int *m_answer;
};

class MemoryWarning : public ContinueOrAbortDialog
{
    Q_OBJECT
public:
    // `answer` receives 2 (continue) or 1 (abort the scan); it may be null.
    MemoryWarning(int pageId, int *answer, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    QPushButton *ContinueAnywayBtn = nullptr;
    QPushButton *AbortImmediatelyBtn = nullptr;

protected:
    void RetranslateForm() override;
};

class MemoryWarnConfirm : public MemoryDialogBase
{
    Q_OBJECT
public:
    MemoryWarnConfirm(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    // Keeps its form size of 103 x 20 at every scale.
    QPushButton *OkBtn = nullptr;

protected:
    void RetranslateForm() override;
};
