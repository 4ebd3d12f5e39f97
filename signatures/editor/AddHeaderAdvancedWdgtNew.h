// The first step of adding a file type from sample files: files chosen in
// a dialog or dropped on the page are taken when they are regular files of
// at least 256 bytes with the first sample's extension and not listed yet;
// the user is told why others were refused. The list shows the newest
// first; Next hands the samples, in the order taken, to the second step.
#pragma once

#include "core/UserFileTypes.h"

#include <QListWidget>
#include <QStringList>
#include <QWidget>

class AddHeaderAdvancedWdgt_NextNew;
class MyLabel;
class QFrame;
class QLabel;
class QPushButton;

// The sample list: takes drops of files (the first 32 links).
class CustomAddFileListWidget : public QListWidget
{
    Q_OBJECT
public:
    explicit CustomAddFileListWidget(QWidget *parent = nullptr);
    ~CustomAddFileListWidget() override;

signals:
    void MousePressed();
    void DroppedList(const QStringList &paths);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

class AddHeaderAdvancedWdgtNew : public QWidget
{
    Q_OBJECT
public:
    explicit AddHeaderAdvancedWdgtNew(QWidget *parent = nullptr);
    ~AddHeaderAdvancedWdgtNew() override;

    // Takes the acceptable candidates (see FilterSampleFiles in
    // core/UserFileTypes.h); the refusals of this filtering are kept.
    QStringList FilterSampleFiles(const QStringList &candidates);
    void ApplyLanguageGeometry();
    void ApplyThemeButtons();
    void ApplyThemeLabelColor();
    void ApplyThemeNextButton();

    QStringList SamplePaths;
    SampleRefusals Refusals;

    QLabel *label = nullptr;
    QFrame *frame = nullptr;
    QPushButton *AddButton = nullptr;
    QPushButton *ResetButton = nullptr;
    QPushButton *NextButton = nullptr;
    MyLabel *DropPicture = nullptr;
    QLabel *DropText = nullptr;
    CustomAddFileListWidget *SampleList = nullptr;
    AddHeaderAdvancedWdgt_NextNew *NextStep = nullptr;

    // The file dialog's choice; replaceable so that a test can answer it.
    static QStringList (*ChooseFiles)(QWidget *parent);

signals:
    void AddItemInListWidget(const QString path);

public slots:
    void OnAdd();
    void OnReset();
    void OnNextClicked();
    void OnThisPage();
    void OnDroppedList(const QStringList &paths);
    void EnterItemInListWidget(const QString path);
    void OnDragDropMouseEnter();
    void OnDragDropMousePressed();
    void OnDragDropMouseLeave();
    void OnDragDropMousedReleased();
    void OnRaiseWidget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void SetTexts();
    void ShowDropPicture(bool hover);
    void ReportRefusals();
};
