// The update notice: says which newer release the check found and offers
// Update, which opens the installer download, and Cancel.
#pragma once

#include "update/UpdateDialog.h"

class QPushButton;
class QTextEdit;

namespace update {

class QDownloadApp;

class QShowUpdate : public UpdateDialog
{
    Q_OBJECT
public:
    QShowUpdate(const UpdateHost &host, QWidget *parent);

    // "A new minor update 12.3.0.5 is available. ..." from the last check;
    // the minor update wins when both were found; empty when neither.
    static QString UpdateText();

    QDownloadApp *Download() const { return m_download; }

    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    QTextEdit *textEdit = nullptr;
    QPushButton *UpdateButton = nullptr;
    QPushButton *CancelButton = nullptr;

public slots:
    void DownloadApp();
    void CancelDownload();

private:
    void Retranslate() override;

    QDownloadApp *m_download = nullptr;
};

} // namespace update
