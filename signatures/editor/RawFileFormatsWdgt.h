// The Add Raw File Formats page, a page of the main window: two tabs above
// two views, the file-type tables (Select File Type) and the adding of a
// user-defined type (Add File Type). Exactly one view shows; every entry to
// the page starts on the tables.
#pragma once

#include <QMainWindow>

class AddFileTypeWidget;
class QFrame;
class QLabel;
class QPushButton;
class SelectFileTypeWidget;

class RawFileFormatsWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit RawFileFormatsWdgt(QWidget *parent = nullptr);
    ~RawFileFormatsWdgt() override;

    // Called each time the page slides in: the tables, size editors closed.
    void ShowSelectFileType();
    void ApplyThemeTabButtons();
    void ApplyThemeTitleColor();
    // Tab widths of the interface language, frames at the scale.
    void ApplyLanguageGeometry();

    // The tab button sheets of a theme (empty outside the three themes).
    static QString SelectTabStyle(quint8 theme);
    static QString AddTabStyle(quint8 theme);

    QFrame *frame = nullptr;
    QFrame *FileFormatFrame = nullptr;
    QFrame *AddFileTypeFrame = nullptr;
    QFrame *ButtonFrame = nullptr;
    QPushButton *SelectFileTypeButton = nullptr;
    QPushButton *AddFileTypeButton = nullptr;
    QLabel *TitleLabel = nullptr;
    QLabel *BackgroundLabel = nullptr;
    SelectFileTypeWidget *SelectView = nullptr;
    AddFileTypeWidget *AddView = nullptr;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnSelectFileTypeClicked();
    void OnAddFileTypeClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetTexts();
};
