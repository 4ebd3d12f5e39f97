// The two questions a save of repaired photos asks: the output folder
// exists already (FolderExist), and a file of the same name exists in it
// (AlreadyExistFileDlg). A save makes a new pair and hands them to the
// engine (RepairState::FolderExistDialog, FileExistDialog), which shows them
// modally when a name collides; their buttons leave the answer in the
// RepairState flags and close. Both are frameless, lay themselves out from
// their language's table times the scale and are dragged from anywhere on
// their surface.
#pragma once

#include "photo_repair/engine/RepairState.h"
#include "ui/repair_kit/LayoutTable.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPoint>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// Dragging by any point of the dialog's surface (the buttons and fields
// keep their own presses).
class SurfaceDragDialog : public QDialog
{
    Q_OBJECT
protected:
    using QDialog::QDialog;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The title icon's picture of the scale's set (24 pixels at scale 1);
    // none at a scale between the sets.
    static void SetTitleIcon(QLabel *icon);

private:
    QPoint m_dragOffset;
    bool m_dragging = false;
};

class Ui_Dialog
{
    Q_DECLARE_TR_FUNCTIONS(Dialog)
public:
    QLabel *lower_barlabel, *label, *label_8, *label_3, *label_2, *label_4;
    QFrame *frame;
    QPushButton *CancelBtn, *RenameBtn, *OverwriteBtn;
    QLineEdit *FolderNameTxt, *RenameToText;
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

// The output folder `name` exists in `root`: Rename (into the first free
// "Copy(n)_" name, RepairState::FolderRenamed and OutputFolderName),
// Overwrite (into the existing folder, RepairState::FolderOverwrite) or
// Cancel (RepairState::FolderCancelled). Escape answers nothing.
class FolderExist : public SurfaceDragDialog, public Ui_Dialog, public RepairQuestion
{
    Q_OBJECT
public:
    FolderExist(const QString &root, const QString &name);
    void Ask() override;
    void SetLanguageGeometry();
    const LayoutTable &Layout() const { return m_layout; }
    // "Copy(1)_name", "Copy(2)_name"...: the first that no folder of root has.
    static QString FirstFreeCopyName(const QString &root, const QString &name);

public slots:
    void RenameProc();
    void OverWriteProc();
    void CancelProc();
    void CloseApplication();

protected:
    void changeEvent(QEvent *event) override;

private:
    void ApplyTitle();
    LayoutTable m_layout;
};

class Ui_AlreadyExistFileDlg
{
    Q_DECLARE_TR_FUNCTIONS(AlreadyExistFileDlg)
public:
    QLabel *lower_barlabel, *label_8, *label_3, *label_2, *label_4;
    QFrame *frame;
    QLineEdit *FileNameText, *RenameFileText;
    QPushButton *RenameBtn, *SkipAllBtn, *RenameAllBtn, *OverwriteBtn, *OverwriteAllBtn, *SkipBtn;
    void setupUi(QDialog *dialog);
    void retranslateUi(QDialog *dialog);
};

// A file of RepairState::SaveName exists where it is to be saved:
// Overwrite, Rename (to the "Copy(n)_" proposal shown), Skip, or their
// "All" forms for the rest of the save; the "All" buttons are hidden when
// the run made a single output. Escape answers nothing (the file is kept).
class AlreadyExistFileDlg : public SurfaceDragDialog, public Ui_AlreadyExistFileDlg, public RepairQuestion
{
    Q_OBJECT
public:
    explicit AlreadyExistFileDlg(QWidget *parent = nullptr);
    // The single-file answers cleared, the names of the current file, then
    // shown modally.
    void Ask() override;
    // The colliding name and the proposal: the name behind "Copy(n)_" with
    // the copy counter raised until the name is free in the file's folder.
    void PrepareNames();
    void ApplyLanguageGeometry();
    const LayoutTable &Layout() const { return m_layout; }

public slots:
    void OnOverwriteAllButton();
    void OnRenameAllButton();
    void OnRenameButton();
    void OnSkipAllButton();
    void OnSkipButton();
    void OnWriteButton();
    void CloseApplication();

protected:
    void changeEvent(QEvent *event) override;

private:
    void ApplyTitle();
    LayoutTable m_layout;
    // The copy counter before this showing's proposal.
    quint32 m_counterBefore = 0;
};
