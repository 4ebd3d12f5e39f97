// The general settings page (page 7): screen scaling, file previews, the
// large-file question, hiding small lost partitions, skipping bad blocks
// while imaging, the automatic update check, the interface language and the
// colour theme. Every change is stored at once; a language or theme change
// takes effect at once. Controls stand at fixed per-language rectangles.
#pragma once

#include <QMainWindow>
#include <QRect>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
namespace platform {
class SettingsStore;
}

class GeneralWdgt : public QMainWindow
{
    Q_OBJECT
public:
    explicit GeneralWdgt(QWidget *parent = nullptr);

    // The size entries ("64 MB" ... "8 GB") and their sector counts.
    static const QStringList &SizeEntries();
    static quint64 SizeEntrySectors(int index);

    // The update checker, installed by the update-checker's code: builds a
    // hidden checker below `parent`. Without one no check starts.
    using UpdateCheckerFactory = std::function<QObject *(QWidget *parent)>;
    static void SetUpdateCheckerFactory(UpdateCheckerFactory factory);
    // Whether the network can be reached; the default asks Qt's network
    // configuration manager.
    using NetworkProbe = std::function<bool()>;
    static void SetNetworkProbe(NetworkProbe probe);

    // Once after start-up: the update check when the user wants it and the
    // network is there; the checker is a hidden child of this page.
    void StartAutoUpdateCheck();

    void LoadSettings();
    void SaveSettings();
    void SwitchLanguage(int language);
    // "LanguageType" into the sibling programs' product keys.
    static void CopyLanguageToSiblings(int language);

    void ApplyThemePalette();
    void ApplyThemeSeparators();
    void ApplyThemeStyleSheets();
    void ApplyLanguageLayout();

    QFrame *frame = nullptr;
    QCheckBox *DPICheckBox = nullptr;
    QLabel *DPILabel = nullptr;
    QLabel *Line6 = nullptr;
    QCheckBox *ThumbPreviewCheckBox = nullptr;
    QLabel *ThumbPreviewLabel = nullptr;
    QCheckBox *ThumbConvertCheckBox = nullptr;
    QLabel *ThumbConvertLabel = nullptr;
    QCheckBox *FullVersionCheckBox = nullptr;
    QLabel *Line1 = nullptr;
    QCheckBox *HidePartitionCheckBox = nullptr;
    QComboBox *PartitionHideComboBox = nullptr;
    QLabel *HidePartitionLabel = nullptr;
    QCheckBox *SkipBadSectorsCheckBox = nullptr;
    QLabel *Line2 = nullptr;
    QCheckBox *SoftwareUpdateCheckBox = nullptr;
    QLabel *Line3 = nullptr;
    QLabel *LanguagesLabel = nullptr;
    QComboBox *LanguagesComboBox = nullptr;
    QLabel *Line4 = nullptr;
    QLabel *ProductThemeLabel = nullptr;
    QComboBox *ProductThemeComboBox = nullptr;
    QLabel *Line5 = nullptr;
    QLabel *TitleLabel = nullptr;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;

public slots:
    void OnCurrentIndexChanged(int index);
    void OnCurrentLanguagesChanged(int index);
    void OnPartitionHideChanged(int index);
    void OnClicked(bool checked);
    void OnSkipBadSectorsChange(bool checked);
    void OnThumbPreviewChange(bool checked);
    void OnThumbConvertChange(bool checked);
    void OnFullVersionChange(bool checked);
    void OnHidePartitionsChange(bool checked);
    void OnButtonPressed();
    void OnPartitionHideComboSelectionChanged();
    void OnLanguagesComboSelectionChanged();
    void OnProductThemeComboSelectionChanged();
    void OnClickedResizeAppforDPI(bool checked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void BuildForm();
    void InitControls();
    void BuildPageFrame();
    void RetranslateForm();
    void FillSizeCombo();
    // While hiding is on: the box checked, the size combo enabled and the
    // stored entry selected with its limit; false while hiding is off.
    bool ShowStoredHiding(platform::SettingsStore &user);
    // Closes More Tools when it is open; the main window parents dialogs.
    void PrepareForComboChange();
    static void DropHover(QComboBox *combo);
    QList<QCheckBox *> CheckBoxes() const;
    QList<QComboBox *> Combos() const;
};
