// The panel "Save" at the end of a save run or a hash export, with two
// links: "View Data" opens the folder that received the recovered files,
// "View Hash" the folder of the hash report. A link click leaves it open;
// only "OK" closes it. Callers fill or hide the two texts and the links.
#pragma once

#include "ui/kit/KitDialog.h"

class SaveMessageWdgt : public KitDialog
{
    Q_OBJECT
public:
    SaveMessageWdgt(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    void SetRecoveredDataPath(const QString &path);
    void SetHashFilePath(const QString &path);
    QString RecoveredDataPath() const { return m_recoveredDataPath; }
    QString HashFilePath() const { return m_hashFilePath; }
    // The icon and the two texts in the theme's content colour.
    void ApplyThemeTextColor();

    QLabel *PixmapLabel = nullptr;
    QFrame *frame = nullptr;
    QLabel *DataZozozudiDescLabel = nullptr;
    QLabel *HashDescLabel = nullptr;
    QPushButton *RecoverDataClickButton = nullptr;
    QPushButton *HashClickButton = nullptr;
    QPushButton *OkButton = nullptr;

public slots:
    // Opens the recovered-data folder with the desktop's file manager.
    void OnRecoverDataBtnClicked();
    // Opens the hash report's folder (a stored file path becomes its folder).
    void OnHashBtnClicked();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    QString m_recoveredDataPath;
    QString m_hashFilePath;
};
