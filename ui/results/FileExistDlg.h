// The file-exists question of a saving run, asked while the worker waits:
// the found name, a proposed free name "Copy<n>-<name>" in the folder the
// worker writes, and six answers (Rename, Rename All, Skip, Skip All,
// Overwrite, Overwrite All). Each button sets its flag of
// GlobalApp::FileExistAnswers (the others 0) and closes; closing the window
// otherwise writes nothing, which the worker takes as Skip.
#pragma once

#include "platform/TargetNames.h"
#include "ui/kit/KitDialog.h"

#include <functional>

class QLineEdit;

class QFileExistDlg : public KitDialog
{
    Q_OBJECT
public:
    // `newName` receives the proposal at once and the typed name on Rename.
    QFileExistDlg(int pageId, QString *newName, const QString &fileName, const QString &folderPath);

    void ApplyLanguageGeometry() override;

    // The first "Copy<n>_<name>" (the name cleaned by the rule of the
    // folder's file system, at most 255 UTF-8 bytes, the extension kept)
    // for which `taken` says no.
    static QString ProposedName(const QString &fileName, const std::function<bool(const QString &)> &taken,
                                NameRule rule = NameRule::Posix);

    QLabel *FileNameLabel = nullptr;
    QLabel *FileNameValueLabel = nullptr;
    QLabel *RenameToLabel = nullptr;
    QLineEdit *RenameToValueLabel = nullptr;
    QPushButton *RenameBtn = nullptr;
    QPushButton *RenAllBtn = nullptr;
    QPushButton *SkipBtn = nullptr;
    QPushButton *SkipAllBtn = nullptr;
    QPushButton *OverBtn = nullptr;
    QPushButton *OverAllBtn = nullptr;

public slots:
    void onRenameBtnClick();
    void onRenAllBtnClick();
    void onSkipBtnClick();
    void onSkipAllBtnClick();
    void onOverBtnClick();
    void onOverAllBtnClick();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void Answer(int flag);
    QString *m_newName = nullptr;
    NameRule m_nameRule = NameRule::Posix; // of the folder being written
};
