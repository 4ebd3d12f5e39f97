// The Select File Type view of the raw file formats page: every file type of
// the signature list in collapsible group sections, one table per section,
// and the choice of the types that signature scans look for. A tick changes
// the records of GlobalApp::AllHeaderList and rebuilds the active list and
// the signature tables at once. Ticks, size edits and the removal of a
// user's type are saved in the user's signature list at once and change
// nothing when it cannot be saved; the built-in list is never written.
//
// The signature tables hold pointers into GlobalApp::ActiveHeaderList and
// the scans read them from their threads without a lock, so nothing here
// rebuilds them while GlobalApp::ScanRunning is set: the click is undone and
// the user is told why.
#pragma once

#include "core/FileHeaderRecord.h"

#include <QIcon>
#include <QWidget>

#include <array>
#include <vector>

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class SelectFileTypeWidget : public QWidget
{
    Q_OBJECT
public:
    // The sections, in the order of the per-section members.
    enum Section { Photo, Document, Archive, Application, Text, Audio, Video, SectionCount };

    // The table columns.
    enum Column { ColumnFileType, ColumnExtension, ColumnSize, ColumnId, ColumnEditSize, ColumnRemove, ColumnCount };

    explicit SelectFileTypeWidget(QWidget *parent = nullptr);
    ~SelectFileTypeWidget() override;

    // The picture of a file type's rows, 48 × scale square.
    static QIcon GetFormatIcon(quint16 typeId);
    // Its resource path.
    static QString FormatIconPath(quint16 typeId);
    // Built-in types sized from the file itself: never resized by the user.
    static bool IsExactSizeType(quint16 typeId);
    static QString SizeColumnText(const FileHeaderRecord &record);
    // Whether the row of `record` gets the size editor.
    static bool HasSizeEditor(const FileHeaderRecord &record);
    // The themed sheet of every table (empty without a theme).
    static QString TableStyleSheet();

    // The sections of the running edition, top to bottom.
    static std::vector<Section> EditionSections();
    // Whether a record of `group` is listed in `section` in this edition.
    static bool SectionHoldsGroup(Section section, quint8 group);
    // The section of a group in this edition; SectionCount when none.
    static Section SectionOfGroup(quint8 group);

    void ShowGroup(quint8 group);
    void ReloadTables();
    // Applies the ticks to the active list and the signature tables; false
    // (nothing changed) while a scan runs.
    bool RebuildActiveHeaderList();
    void ApplyScaledGeometry();
    void ApplyThemeTablePalette();
    void ApplyThemeHeaders();
    void ApplyThemeAddButtons();
    void ApplyThemeCheckBoxes();
    void ApplyThemeTables();
    void CloseSizeEditors();
    void RefreshGroupCheckBoxes();

    QTableWidget *Table(Section section) const { return m_sections[size_t(section)].table; }
    QCheckBox *GroupCheckBox(Section section) const { return m_sections[size_t(section)].check; }
    QPushButton *ExpandButton(Section section) const { return m_sections[size_t(section)].expand; }
    QFrame *SectionFrame(Section section) const { return m_sections[size_t(section)].frame; }
    QLabel *SectionLabel(Section section) const { return m_sections[size_t(section)].label; }
    int LastClickedId(Section section) const { return m_sections[size_t(section)].lastClickedId; }

    QFrame *InformationFrame = nullptr;
    QLabel *InformationLabel = nullptr;

    // The fixed height of every table and the page's size.
    static int TableHeight;
    static int ContentWidth;
    static int ContentHeight;

    // Checks the typed size of the type whose editor was applied, stores it
    // and saves the list; false when refused or not saved (nothing changed).
    bool SaveEditedSize(const QString &sizeText, const QString &unitText, char groupId, int row);

    // Sizes the editor accepts, in KB: 1 KB to 2048 MB.
    static constexpr quint64 kMinSizeKb = 1;
    static constexpr quint64 kMaxSizeKb = 2048 * 1024;

    // Every change of the lists goes through these two (the Add File Type
    // view's too); `title` heads the message, the page's title when empty.
    // While a scan runs: tells the user and returns true.
    bool RefuseWhileScanning(const QString &title = QString());
    // Saves `records` as the user's list and reloads the lists from the
    // files; false, with the user told and nothing changed, when not saved.
    bool CommitHeaderList(const std::vector<FileHeaderRecord> &records, const QString &title = QString());

signals:
    void EditHeaderListSize(unsigned long fileSize, char groupId, int nRow);

public slots:
    void OnRaiseWidget();
    void ItemClicked(char groupId, unsigned short typeId);
    void CancelClicked(char groupId, unsigned short typeId);
    void ApplyClicked(char groupId, unsigned short typeId);
    void RemoveClicked(char groupId, unsigned short wIndex);
    void AppendSizeInHeader(unsigned long fileSize, char groupId, int nRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct SectionParts
    {
        QFrame *frame = nullptr;
        QLabel *label = nullptr;
        QLabel *bar = nullptr;
        QPushButton *expand = nullptr;
        QCheckBox *check = nullptr;
        QTableWidget *table = nullptr;
        int lastClickedId = 0;
        int lastClickedRow = 0;
    };

    void BuildForm();
    void SetSectionTexts();
    void BuildPage();
    void SetupTables();
    void FillTable(Section section);
    void FillAllTables();
    void SetHeaderLabels(QTableWidget *table);
    void FitToFrames();
    void ToggleSection(Section section);
    void OpenOnly(Section section);
    void OnGroupChecked(Section section, bool checked);
    void OnItemClicked(Section section, QTableWidgetItem *item);
    void OnCellClicked(Section section, int row, int column);
    void SyncGroupCheckBox(Section section);
    void ShowNotice(int icon, const QString &title, const QString &text);
    // The table of a group in this edition (null when none) and the row of
    // a type id in it (-1 when none).
    QTableWidget *TableOfGroup(char groupId) const;
    static int RowOfTypeId(const QTableWidget *table, unsigned short typeId);
    void FoldEditor(QTableWidget *table, int row);
    void ShowRow(QTableWidget *table, int row);

    std::array<SectionParts, SectionCount> m_sections;
    std::vector<Section> m_built; // the sections built, in their order
    // The type whose size the apply step stores.
    unsigned short m_editedTypeId = 0;
    QGridLayout *m_pPageLayout = nullptr;
};
