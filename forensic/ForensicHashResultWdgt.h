// The hash result page (page 21): it runs the file hashing worker over what
// the Create Hash page lists, shows each hashed file with the values of the
// first two chosen algorithms on the bar's progress ring's way, the details
// of the clicked file, and at the end offers Save on the bottom bar. It owns
// the list of every value found (HashResultList), which the saving of hash
// lists and logs reads, and asks before the user leaves the page or the
// program.
#pragma once

#include "forensic/hashing/HashResultList.h"
#include "forensic/hashing/ThreadForensicHash.h"
#include "forensic/hashing/ThreadHashResultSave.h"
#include "ui/kit/ScanBarPages.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>

#include <functional>

class CustomHeader;
class HashSaveConfirmDlg;
class MyButton;
class MyTreeWidget;
class QFrame;
class QLabel;
class QTableWidget;
class QTreeWidgetItem;

class ForensicHashResultWdgt : public QMainWindow, public HashResultSteps
{
    Q_OBJECT
public:
    explicit ForensicHashResultWdgt(QWidget *parent = nullptr);
    ~ForensicHashResultWdgt() override;

    void SetThemePalette();
    void SetThemeTableStyle();
    void SetThemeListStyle();
    void SetThemeButtonStyle();
    // Empties the list, the folder tree and the details (back on page 18).
    void ClearResults();
    // Starts the worker over the Create Hash page's list (after the slide).
    void StartHashing();
    // The main window's close while this page shows: asks, frees, ends.
    void ConfirmClose();
    void FreeHashResultList();
    bool HasHashResults() const override { return !m_results.IsEmpty(); }
    const HashResultList &Results() const { return m_results; }
    ThreadForensicHash &Worker() { return m_worker; }

    // The bar's Save: asks what to save, checks the HTML path, writes the
    // HTML list here and then the logs on the saving worker; the outcome
    // notice names whatever could not be written.
    void SaveHashResults() override;
    // The HTML list at `path`, written whole or not at all; false with the
    // reason in HtmlError().
    bool ExportHashHtml(const QString &path);
    // The folder tree of every record's display path, numbered in pre-order.
    void BuildFolderTree();
    static QTreeWidgetItem *FindOrAddChildItem(QTreeWidgetItem *parent, const QString &text);
    // The numbers of the item's direct children joined by "*".
    static QString GetChildFolderNumbers(const QTreeWidgetItem *item);
    // A name as the HTML list writes it (ExportNameText): shown there as it is.
    static QString SanitizeFileName(const QString &name);
    ThreadHashResultSave &SaveWorker() { return m_saveWorker; }
    QString HtmlError() const { return m_htmlError; }
    // Called with the dialog before it runs (tests answer it here).
    std::function<void(HashSaveConfirmDlg &)> m_beforeSaveDialog;

    // Shown by the main window only while it is maximised.
    QLabel *m_pMaximizedSpacer = nullptr;
    QLabel *TitleLabel = nullptr;
    QLabel *InfoLabel = nullptr;
    QLabel *ProgressLabel = nullptr;
    QLabel *DetailsTitleLabel = nullptr;
    MyTreeWidget *ResultList = nullptr;
    CustomHeader *ResultHeader = nullptr;
    MyTreeWidget *FolderTree = nullptr; // never shown; the HTML hash list's tree
    MyButton *BackButton = nullptr;
    QFrame *DetailsFrame = nullptr;
    QTableWidget *DetailsTable = nullptr;

    // The result list's columns.
    enum Column { ColumnName = 0, ColumnId, ColumnPath, ColumnFirst, ColumnSecond, ColumnFirstCode, ColumnSecondCode };

public slots:
    void OnItemClicked(QTreeWidgetItem *item, int column);
    void OnBackPage();
    void MaxProgressForHash(ulong maximum);
    void HashProgressValue(ulong value);
    void HashProgressInfo(const QString &path);
    void HashSuccessResult(bool aborted);
    void OnStop();
    void AddingHashValueToItem(const QString &path, const QString &value, uint code, int index, ulong number);
    void FileUnreadable(const QString &path, ulong number, const QString &reason);
    void HashSaveComplete(bool aborted);

protected:
    void changeEvent(QEvent *event) override;

private:
    void BuildLayout();
    void ConnectPageSignals();
    void SetBackButtonText();
    void SetHashHeaderLabels();
    void Retranslate();
    void AddDetailsRow(const QString &name, const QString &value);
    QTreeWidgetItem *RowFor(const QString &path, ulong number);
    void ColourRow(QTreeWidgetItem *item) const;
    bool JobRunning() const;
    void ShowSavedNotice(const QString &text, const QString &htmlPath);
    // A message box (`icon` a MsgIconKind): what was saved, then a line each.
    void ShowSaveProblems(int icon, const QString &saved, const QStringList &problems);

    QStringList m_files;
    QList<quint8> m_codes; // the run's choice, for the column titles
    ThreadForensicHash m_worker;
    QHash<ulong, QTreeWidgetItem *> m_rows;
    HashResultList m_results;
    int m_detailsRow = 0;
    bool m_stopConnected = false;
    bool m_htmlWritten = false;
    // While the HTML list is written (events run between folders): the list
    // stays, and no second save starts.
    bool m_htmlExporting = false;
    bool m_logChosen = false;
    QString m_htmlPath;
    QString m_htmlError;
    // The folder index's keys of each item of the folder tree.
    QHash<const QTreeWidgetItem *, QStringList> m_folderKeys;
    // After the list it reads: it ends before the list goes.
    ThreadHashResultSave m_saveWorker;
};
