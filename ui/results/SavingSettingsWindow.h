// "More Saving Options": the saving options of this program run (zip
// output, deleted-files choice, extension filter). The dialog works on its
// own copies: GlobalApp changes only by "OK" and "Remove Filter", except
// that unchecking "Create Zip File" drops the single-archive choice at once.
#pragma once

#include "ui/kit/KitDialog.h"

#include <QStringList>

class QCheckBox;
class QComboBox;
class QListWidget;
class QRadioButton;

class SavingSettingsWindow : public KitDialog
{
    Q_OBJECT
public:
    SavingSettingsWindow(int pageId, QWidget *parent = nullptr);

    void ApplyLanguageGeometry() override;

    // The controls from the stored options, in this order.
    void LoadZipOptions();
    void LoadDeletedMode();
    void LoadExtensionFilter();
    // The listed patterns become the stored filter (Latin-1, "?" for other
    // characters) with `exclude`.
    void StoreExtensionFilter(bool exclude);

    // The categories the combo box offers in this product.
    static QStringList Categories();
    QStringList ExtensionList() const { return m_extensions; }

    QPushButton *CancelButton = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CompressionTabButton = nullptr;
    QPushButton *ZozozudiTabButton = nullptr;
    QPushButton *AddFilterTabButton = nullptr;
    QFrame *CompressionFrame = nullptr;
    QCheckBox *CreateZipCheckBox = nullptr;
    QRadioButton *ZipIndividualRadioButton = nullptr;
    QRadioButton *ZipSingleRadionButton = nullptr;
    QFrame *ZozozudiFrame = nullptr;
    QRadioButton *ExcludeDeletedRadioButton = nullptr;
    QRadioButton *IncludeDeletedRadioButton = nullptr;
    QRadioButton *DeletedOnlyRadioButton = nullptr;
    QFrame *AddFilterFrame = nullptr;
    QLabel *FilterHintLabel = nullptr;
    QComboBox *AddFilterComboBox = nullptr;
    QPushButton *AddButton = nullptr;
    QListWidget *listWidget = nullptr;
    QPushButton *RemoveButton = nullptr;
    QPushButton *RemoveFileFilterButton = nullptr;
    QRadioButton *IncludeButton = nullptr;
    QRadioButton *ExcludeButton = nullptr;

public slots:
    void AddFilterFileToList();
    void RemoveFilterFileFromList();
    void IncludeFilterFile();
    void ExcludeFilterFile();
    void SetCmbToolTip(const QString &text);
    void OnRemoveFilterAdded();
    void OnOk();
    void OnFilterCancel();
    void OnCreatedZipCheck(int state);
    void OnCompressionTabClicked();
    void OnZozozudiTabClicked();
    void OnAddFilterTabClicked();

protected:
    void RetranslateForm() override;
    QString TitleAfterLanguageChange() const override;

private:
    void ApplyThemeStyles();
    void ShowTab(int tab);
    void FillCategories();
    QStringList m_extensions;
};

// "More Options" of the destination dialog: a new dialog loaded from the
// stored options, centred on the main window, shown application-modal.
void RunSavingSettingsWindow(int pageId, QWidget *parent);
