/*
 * Backs the forms that add a user's file type: it fills and styles their combo boxes and line
 * edits, shows their messages and passes a finished record on to the signature list. Edition,
 * theme and scale are read from gApp on each call, so a theme or scale change needs the sheets
 * applied again. For a new type, TakeNewTypeId gives the id for the record, CommitNewType stores
 * it and ShowNewTypeGroup then opens its section. The last two find the tables by walking up from
 * the form to its page, so the form must already sit inside that page.
 */
#include "signatures/editor/UserTypeForms.h"

#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "core/UserFileTypes.h"
#include "core/window/MainWindowLink.h"
#include "core/window/WindowHelpers.h"
#include "signatures/editor/RawFileFormatsWdgt.h"
#include "signatures/editor/SelectFileTypeWidget.h"
#include "ui/kit/EditSizeWidget.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/KitStyles.h"
#include "ui/kit/MsgIconKind.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

namespace UserTypeForms {

namespace {

// Tr looks up this unit's own messages under this context; the combo box entries use the context
// their caller passes instead.
constexpr const char *kContext = "AddFileTypeWidget";

QString Tr(const char *text) { return QCoreApplication::translate(kContext, text); }

// The data edition's groups in their order (entry i writes group i + 1);
// the photo edition's three.
constexpr const char *kDataGroups[] = {"Application Files", "Document", "Video", "Text",
                                       "Audio", "Photos", "Archive", "Miscellaneous"};
constexpr const char *kPhotoGroups[] = {"Photos", "Audio", "Video"};
// Runs parallel to kPhotoGroups: entry 1, "Audio", writes GroupAudio. Reordering one array without
// the other files new types under the wrong group.
constexpr quint8 kPhotoGroupValues[] = {GroupPhotos, GroupAudio, GroupVideo};

bool PhotoEdition() { return gApp.Product == ProductPhotoRecovery; }

// Border and text colours of the fields per theme.
QString FieldBorder()
{
    return gApp.Theme == ThemeVibrant ? QStringLiteral("#91818D")
           : gApp.Theme == ThemeDark  ? QStringLiteral("#6E6E6E")
                                      : QStringLiteral("#444444");
}

QString FieldText() { return gApp.Theme == ThemeLight ? QStringLiteral("#000000") : QStringLiteral("#FFFFFF"); }

// Returns the parent for a message and puts that window's geometry in `area`. Without a main
// window the active window stands in; with neither, the result is null and `area` is empty.
// gApp.DialogParent is set to the main window even when that is null.
QWidget *MessageParent(QRect &area)
{
    QWidget *main = MainWindowWidget();
    QWidget *parent = main ? main : QApplication::activeWindow();
    gApp.DialogParent = main;
    area = parent ? parent->geometry() : QRect();
    return parent;
}

} // namespace

void FillGroupCombo(QComboBox *box, const char *context)
{
    box->clear();
    if (PhotoEdition()) {
        for (const char *name : kPhotoGroups)
            box->addItem(QCoreApplication::translate(context, name));
    } else {
        for (const char *name : kDataGroups)
            box->addItem(QCoreApplication::translate(context, name));
    }
}

// Turns a combo index into the group value to store. In the data edition index 2, "Video", gives
// 3. An index outside the list, such as the -1 of a combo box with no choice, falls back to Photos
// in the photo edition and Miscellaneous in the other.
quint8 GroupOfEntry(int index)
{
    if (PhotoEdition())
        return index >= 0 && index < 3 ? kPhotoGroupValues[index] : quint8(GroupPhotos);
    return index >= 0 && index < 8 ? quint8(index + 1) : quint8(GroupMiscellaneous);
}

// Index 7 is "Miscellaneous" in kDataGroups and index 0 is "Photos" in kPhotoGroups, so both must
// follow any change to those arrays.
int DefaultGroupEntry() { return PhotoEdition() ? 0 : 7; }

void FillUnitCombo(QComboBox *box, const char *context)
{
    box->clear();
    box->addItem(QCoreApplication::translate(context, "KB"));
    box->addItem(QCoreApplication::translate(context, "MB"));
}

void SetUpCombo(QComboBox *box, QObject *filter)
{
    // Has to come first: a combo box has no line edit until it is editable, and lineEdit() would
    // return null.
    box->setEditable(true);
    QLineEdit *edit = box->lineEdit();
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFont(box->font());
    // A choice never shows selected.
    QObject::connect(edit, &QLineEdit::selectionChanged, edit, [edit]() {
        if (edit->hasSelectedText())
            edit->deselect();
    });
    QAbstractItemView *list = box->view();
    box->setItemDelegate(new PopupItemDelegate(box));
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The list sits inside a popup container of its own, so window() yields that container and not
    // the form; the flags below affect the drop-down alone.
    QWidget *popup = list->window();
    popup->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    popup->setAttribute(Qt::WA_TranslucentBackground);
    // The box's line edit takes the presses on it.
    box->installEventFilter(filter);
    edit->installEventFilter(filter);
    // FilterFormEvent closes a drop-down by comparing the watched object with the list, so the
    // list needs the filter as well as the box.
    list->installEventFilter(filter);
}

QString SheetPixels(float design)
{
    // The 'g' format drops trailing zeros: 24 at a scale of 1.25 gives "30px", 25 at 1.5 gives
    // "37.5px".
    return QString::number(double(design * gApp.UiScale), 'g', 6) + QStringLiteral("px");
}

void ApplyComboTheme(QComboBox *box)
{
    box->setStyleSheet(
        GeneralComboSheet(FieldBorder(), FieldText(), SheetPixels(24.0f), SheetPixels(20.0f), ThemePictureFolder()));
    box->view()->setStyleSheet(UnitListStyle());
}

void ApplyLineEditTheme(QLineEdit *edit)
{
    // The QMenu rules are for the edit's context menu, which takes its parent's style sheet.
    edit->setStyleSheet(QStringLiteral("QLineEdit{background-color: transparent; border: 1px solid %1; "
                                       "border-radius: 4px; color: %2;}"
                                       "QMenu{background-color: white; color: black;}"
                                       "QMenu::item:disabled{color: #808080;}")
                            .arg(FieldBorder(), FieldText()));
    edit->setAttribute(Qt::WA_TranslucentBackground);
}

void DropHoverLook(QComboBox *box)
{
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack;
    // postEvent would need one from the heap.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(box, &leave);
    box->repaint();
}

// Returns nothing, so the calling eventFilter still decides whether the event goes on. A press on
// a drop-down list does not raise the other windows.
void FilterFormEvent(QObject *watched, int eventType, int button, const QList<QComboBox *> &boxes)
{
    if (eventType == QEvent::MouseButtonPress && (button == Qt::LeftButton || button == Qt::RightButton)
        && qobject_cast<QWidget *>(watched) && !qobject_cast<QAbstractItemView *>(watched)) {
        RaiseVisibleTopWindows();
        return;
    }
    if (eventType != QEvent::FocusOut)
        return;
    for (QComboBox *box : boxes) {
        if (watched == box->view() && box->view()->isVisible()) {
            box->hidePopup();
            DropHoverLook(box);
        }
    }
}

void ShowNotice(const QString &text)
{
    QRect area;
    // Kept as a separate statement because it fills `area`, which the next call passes along with
    // the parent; argument evaluation order is not fixed.
    QWidget *parent = MessageParent(area);
    gApp.ShowSmallMessageDlg(MsgIconInformation, Tr("Add File Type"), text, 1, area, parent);
}

void ShowHeadedMessage(const QString &heading, const QString &body)
{
    QRect area;
    QWidget *parent = MessageParent(area);
    gApp.ShowMediumMessageDlg(MsgIconInformation, Tr("Add File Type"), heading, body, area, parent);
}

void ShowAdded(const QString &note)
{
    QString body = Tr("Newly added file type will be listed in the 'Selected File Format' group.");
    if (!note.isEmpty())
        body += QStringLiteral("\n\n") + note;
    ShowHeadedMessage(Tr("New Header Added Successfully."), body);
}

bool ConfirmDuplicateExtension(QWidget *parent)
{
    ExtendedMessageDlg dialog(gApp.GetCurrentPageId(), MsgIconInformation, parent);
    QRect area;
    // Called for `area` and for setting gApp.DialogParent; the dialog itself keeps the parent
    // given by the caller.
    MessageParent(area);
    CenterWidgetOnRect(&dialog, area);
    dialog.SetTitle(Tr("Add File Type"));
    dialog.textEdit->clear();
    dialog.textEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QTextCursor cursor = dialog.textEdit->textCursor();
    QTextCharFormat heading;
    heading.setFont(QFont(QStringLiteral("Roboto"), 11, QFont::Bold));
    cursor.insertText(Tr("File extension already exists in the list."), heading);
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertBlock();
    QTextCharFormat body;
    body.setFont(QFont(QStringLiteral("Roboto"), 10));
    cursor.insertText(Tr("If file signature is different from the one that already exists in the list, you can "
                         "append the extension with new signature by clicking 'Add File Type'."),
                      body);
    dialog.YesButton->hide();
    dialog.NoButton->hide();
    dialog.ProceedButton->setText(Tr("Add File Type"));
    dialog.ProceedButton->show();
    dialog.CancelButton->show();
    RaiseVisibleTopWindows();
    // Only "Add File Type" adds; Cancel or closing the question adds nothing.
    dialog.exec();
    // The answer is the button's checked state, not the result of exec(), so ProceedButton must
    // stay checkable.
    return dialog.ProceedButton->isChecked();
}

RawFileFormatsWdgt *OwningPage(QWidget *form)
{
    // The search begins with `form` itself, so passing the page returns the page.
    for (QWidget *w = form; w; w = w->parentWidget()) {
        if (auto *page = qobject_cast<RawFileFormatsWdgt *>(w))
            return page;
    }
    return nullptr;
}

quint16 TakeNewTypeId()
{
    // Worked out from the list as it stands, so commit one record before asking for the id of the
    // next.
    const quint16 id = NextUserTypeId(gApp.AllHeaderList);
    if (id == 0)
        ShowNotice(Tr("No further file type can be added: every type number is in use."));
    return id;
}

bool CommitNewType(QWidget *form, const FileHeaderRecord &record)
{
    RawFileFormatsWdgt *page = OwningPage(form);
    if (!page || page->SelectView->RefuseWhileScanning(Tr("Add File Type")))
        return false;
    // The new record goes into a copy, so a refused or failed save leaves gApp.AllHeaderList as it
    // was.
    std::vector<FileHeaderRecord> records = gApp.AllHeaderList;
    records.push_back(record);
    return page->SelectView->CommitHeaderList(records, Tr("Add File Type"));
}

void ShowNewTypeGroup(QWidget *form, quint8 group)
{
    RawFileFormatsWdgt *page = OwningPage(form);
    if (!page)
        return;
    gApp.DialogParent = MainWindowWidget();
    // setChecked does not emit clicked, so both buttons are set by hand and the click handler is
    // called directly. ShowGroup comes last, once the tables are the current view.
    page->SelectFileTypeButton->setChecked(true);
    page->AddFileTypeButton->setChecked(false);
    page->OnSelectFileTypeClicked();
    page->SelectView->ShowGroup(group);
}

} // namespace UserTypeForms
