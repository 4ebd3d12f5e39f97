// The find box of the scan result page: a themed frame with a one-line edit
// and its "Search" placeholder, a Find button that becomes Find Next once
// something was found, a clear button, and the shortcuts Ctrl+F (focus the
// empty box) and Ctrl+G (find next). It owns the find engine, starts and
// continues its searches with the typed text and shows what the engine
// reports; it knows nothing of the result model.
//
// Looks: idle (idle frame, placeholder, Find), active (active frame, no
// placeholder) after a press in the edit or Ctrl+F, typing (clear button),
// found (Find Next in place of Find).
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

class FindFile;
class QShortcut;

class CustomLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CustomLineEdit(QWidget *parent = nullptr);
    ~CustomLineEdit() override;

signals:
    // Before the edit's own press handling.
    void OnEditBoxPressed();
    // A move over the edit while it is empty and without focus.
    void OnEditBoxDefault();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
};

class ClearButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ClearButton(QWidget *parent = nullptr);
    ~ClearButton() override;

public slots:
    // Visible exactly while there is text.
    void textChanged(const QString &text);

protected:
    void changeEvent(QEvent *event) override;
};

class CustomSearchWidget : public QLabel
{
    Q_OBJECT
public:
    explicit CustomSearchWidget(QWidget *parent = nullptr);
    // With the given engine in place of a new one.
    CustomSearchWidget(std::unique_ptr<FindFile> engine, QWidget *parent);
    ~CustomSearchWidget() override;

    // The idle frame, nothing else touched: the page calls it (after
    // OnClearSearchBox) whenever it switches its result view.
    void ApplyDefaultBoxStyle();

    CustomLineEdit *Edit() const { return m_pEdit; }
    QPushButton *FindButton() const { return m_pFindButton; }
    QPushButton *FindNextButton() const { return m_pFindNextButton; }
    ClearButton *ClearTextButton() const { return m_pClearButton; }
    QLabel *Placeholder() const { return m_pPlaceholder; }
    FindFile *Engine() const { return m_pFindFile.get(); }

    // The edit's answer.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void OnCustomLineEditPressed();
    void SearchNow();
    void OnnCustomLineEditTextChanged(const QString &text);
    void OnCustomLineEditClear();
    void SetEditBoxDefault();
    void OnFindText();
    void OnFindNext();
    void OnFindUsingShortcut();
    void OnFindNextUsingShortcut();
    void ShowFindNextBtn();
    void OnInfo(const QString &text);
    void OnClearSearchBox();

protected:
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    void Build();
    // The typed text; "*." searches for the dot and what follows.
    QString SearchText() const;
    void StartSearch(bool fromFirstEntry);
    void SetPlaceholderText(bool afterLanguageChange);
    void SetToolTips();

    std::unique_ptr<FindFile> m_pFindFile;
    CustomLineEdit *m_pEdit = nullptr;
    QPushButton *m_pFindButton = nullptr;
    QPushButton *m_pFindNextButton = nullptr;
    ClearButton *m_pClearButton = nullptr;
    QLabel *m_pPlaceholder = nullptr;
    QShortcut *m_pFindShortcut = nullptr;
    QShortcut *m_pFindNextShortcut = nullptr;
};

// The box frame: idle or active picture of the theme.
QString SearchBoxFrameStyle(bool active);
