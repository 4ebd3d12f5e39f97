// The folder question of the virtual-machine image search: "Select Folder"
// chooses the folder, shown read-only in the line; "Find" (disabled until a
// folder is chosen) and "Cancel" both end exec() Accepted and stay checked,
// so the caller reads which one closed it. Escape and Enter do nothing.
#pragma once

#include "ui/kit/KitDialog.h"

#include <functional>

class QLineEdit;

class FindInfoDialog : public KitDialog
{
    Q_OBJECT
public:
    FindInfoDialog(int pageId, QWidget *parent = nullptr);
    ~FindInfoDialog() override;

    // Places the widgets for the active interface language.
    void ApplyLanguageGeometry() override;
    void SetDpiGeometry() { ApplyLanguageGeometry(); }

    QLabel *ImageLabel = nullptr;
    QLabel *DetailsLabel = nullptr;
    QLineEdit *PathLineEdit = nullptr;
    QPushButton *BrowseButton = nullptr;
    QPushButton *FindButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Asks for the folder; empty when cancelled. Tests replace it.
    std::function<QString(QWidget *)> m_askFolder;

public slots:
    void OnBrowse();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void ApplyStyles();
};
