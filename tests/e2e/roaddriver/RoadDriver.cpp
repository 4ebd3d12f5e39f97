// Drives the unmodified main program through one recovery the way a user
// does: "Everything", the volume tile of the attached image, Scan, every
// file marked again from the folder tree's top item, Recover, Browse, the
// folder picker answered, Save, and the window closed with No to every
// question on the way out (Yes to leaving results that cannot be kept, a
// RAID set's).
//
// Qt loads it as a generic plugin before the program's first window; its
// steps run as RoadSteps.h describes.
//
// With SX_ROAD_SCANFILE the way out keeps the scan: Yes to "Save Scan
// Information?", the file picker answered with that path. With
// SX_ROAD_RESUME set as well, the road starts on "Resume Recovery" instead:
// the kept scan chosen in the list, "Resume", and the loaded results marked
// and recovered as after a scan; the way out answers Yes to the close
// question, since a resumed scan has nothing left to keep.
//
// With SX_ROAD_PROGRAM=Mendolith it drives the photo repair program
// instead: the damaged photo added, Repair, the completion notice taken,
// "Advance Repair" on the failed row, Next, the sample chosen, Repair, the
// notice taken, Save Repaired Files into SX_ROAD_DEST, the saving-finished
// dialog's OK, and the window closed with Yes.
//
// With SX_ROAD_PROGRAM=Kinoveld it drives the video repair program the same
// way: the damaged video (SX_ROAD_PHOTO) added, Repair, the notice taken,
// "Advance Repair", Next, the sample (SX_ROAD_SAMPLE) chosen, Repair, the
// notice taken, Save Repaired Files at a custom location, SX_ROAD_DEST
// picked, the end message's OK, and the window closed with Yes.
//
// With SX_ROAD_VM it takes the virtual-machine road instead of the volume
// tile: "Virtual Machine Recovery" in the option menu, "+", the file picker
// answered with that image, the listed image selected, "Mount", the
// partition page's row SX_ROAD_LABEL ("VMDK-Vol 0") clicked, "Scan"; then
// the scan's end, the marks and the recovery as on the main road, and No to
// every question on the way out.
//
// With SX_ROAD_IMAGE it takes the imaging road instead: "Create Image" in
// the option menu, the volume tile SX_ROAD_LABEL, "Create", the save picker
// answered with that path, the job's end notice ("Image created
// successfully.") taken, the created image's first row (selected by the
// page) checked to name that file, "Scan"; then the scan's end, the marks
// and the recovery as on the main road, and No to every question on the way
// out.
//
// With SX_ROAD_LOST it takes the lost-partition road instead: "Can't Find
// Drive" on the Recover From page, "Scan", the disk's tile SX_ROAD_LABEL on
// the Select Disk page, "Search", the search's end notice taken, the FAT32
// partition found at sector 2048 chosen, "Scan"; then the scan's end, the
// marks and the recovery as on the main road, and No to every question on
// the way out.
//
// Settings come from the environment:
//   SX_ROAD_PROGRAM  "Mendolith" for the photo road, "Kinoveld" for the video
//                    road; otherwise the main program
//   SX_ROAD_PHOTO    the damaged photo or video (photo and video roads)
//   SX_ROAD_SAMPLE   the healthy sample of the same camera (photo and video roads)
//   SX_ROAD_LABEL    the label the volume tile shows (held in its text)
//   SX_ROAD_LABEL_EXACT non-empty: the tile's text is SX_ROAD_LABEL, not
//                    more ("Local Disk (loop3)" is no "Local Disk (loop33)")
//   SX_ROAD_DEST     the empty folder to save into
//   SX_ROAD_LOG      the step log
//   SX_ROAD_SHOT     the screen picture kept when a step times out
//   SX_ROAD_PAGE     the screen picture of the page after the scan (optional)
//   SX_ROAD_PREVIEW  set: before Recover, the folder "Fotos+Bilder" opened in
//                    the file list, "photo.jpg" double-clicked, the preview
//                    window awaited with its picture, kept at this path and
//                    closed; then "clip.mp4" of the same folder double-clicked,
//                    its playback awaited to the end of the media with a time
//                    label ending in "/ 00:03", the screen kept beside the
//                    picture ("-movie" before ".png"), the window closed
//   SX_ROAD_SCANFILE the scan-information file kept on the way out, or resumed
//   SX_ROAD_RESUME   non-empty: resume SX_ROAD_SCANFILE instead of scanning
//   SX_ROAD_PASSWORD the password of the encrypted APFS volume: after Scan
//                    (or Resume) the password question answered first with a
//                    wrong password, the message that it does not unlock the
//                    volume taken, then the question answered with this one
//   SX_ROAD_RECOVERY_PASSWORD the recovery password of the BitLocker volume:
//                    after Scan the BitLocker question's password/recovery
//                    key choice taken and a wrong recovery password of the
//                    right form typed, the "Failed Scan" message taken
//                    (logged with its text), "Scan" again, and the question
//                    answered with this one
//   SX_ROAD_VM       a virtual-machine image: the virtual-machine road
//   SX_ROAD_IMAGE    the image file to create: the imaging road
//   SX_ROAD_LOST     non-empty: the lost-partition road, SX_ROAD_LABEL naming
//                    the disk's tile ("(loop3)"); with SX_ROAD_RAID the RAID
//                    disk's row (SX_ROAD_LABEL "RAID 5") is scanned, which is
//                    its lost-partition search
//   SX_ROAD_LOST_FS  the file system of the found partition at 2048 to
//                    scan (FAT32 unless set)
//   SX_ROAD_RAID     the RAID road: the member disks' sector counts in member
//                    order, comma-separated ("40960,41984,43008"); the build
//                    dialog's rows are told apart by them
//   SX_ROAD_RAID_BLOCK, SX_ROAD_RAID_PARITY  the block size ("64 KB") and the
//                    parity order ("Left Synchronous") the members were
//                    striped with
//
// With SX_ROAD_CASE it drives the forensic edition's new case instead
// (CaseRoad.cpp).
//
// With SX_ROAD=forensic it drives the forensic edition instead: the start
// dialog's "Load Case", "Select Forensic Image" answered with
// SX_ROAD_FORENSIC_IMAGE, its details shown, "Scan"; on the volume page the
// image with its SX_ROAD_VOLUMES volumes (2 when unset; 0: a volume image,
// which is scanned at once), the row whose file system is SX_ROAD_LABEL
// ("FAT32"), deep scan off, "Scan"; then the marks and the recovery as on
// the main road, the evidence question answered with the five fields and
// "Save & Continue" (with SX_ROAD_EVIDENCE=image the image holds the case
// details and no question may come), and No on the way out.
// With SX_ROAD=administrator it takes the road of a user who may not read
// the disks: "Everything", Next, and on Recover From the sentence under the
// disk tiles that counts the disks left out ("N disks need administrator
// rights to be read.", logged, the screen kept at SX_ROAD_PAGE), then its
// "Start as Administrator" button; the program ends itself once pkexec has
// started it again.
// With SX_ROAD_RAID: "RAID Recovery" in the option menu, Next, the members
// added to the disk order in member order, manual mode with the block size
// and every parity order ticked, "Build RAID"; among the results the 100 %
// row of the members' order, parity and block, "Show Volume List", the
// volume row SX_ROAD_LABEL ("Raid-Vol 0"), "Scan"; then the scan, the marks
// and the recovery as on the main road, and No on the way out.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGenericPlugin>
#include <QHeaderView>
#include <QLabel>
#include <QMediaPlayer>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include <functional>
#include <unistd.h>

#include "CaseRoad.h"
#include "RoadSteps.h"

namespace {

using namespace road;

// Where a user clicks the check box of the tree's top item.
QPoint CheckBoxOf(QTreeWidget *tree)
{
    const QModelIndex index = tree->model()->index(0, 0);
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualRect(index);
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.index = index;
    option.widget = tree;
    return tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree).center();
}

class RoadDriver : public StepDriver
{
public:
    RoadDriver() : StepDriver(Env("SX_ROAD_LOG"), Env("SX_ROAD_SHOT"))
    {
        m_label = Env("SX_ROAD_LABEL");
        m_dest = Env("SX_ROAD_DEST");
        m_page = Env("SX_ROAD_PAGE");
        m_preview = Env("SX_ROAD_PREVIEW");
        m_scanFile = Env("SX_ROAD_SCANFILE");
        m_resume = !Env("SX_ROAD_RESUME").isEmpty() && !m_scanFile.isEmpty();
        m_password = Env("SX_ROAD_PASSWORD");
        m_recoveryPassword = Env("SX_ROAD_RECOVERY_PASSWORD");
        m_exactLabel = !Env("SX_ROAD_LABEL_EXACT").isEmpty();
        m_photo = Env("SX_ROAD_PHOTO");
        m_sample = Env("SX_ROAD_SAMPLE");
        m_vmImage = Env("SX_ROAD_VM");
        m_createdImage = Env("SX_ROAD_IMAGE");
        m_lost = !Env("SX_ROAD_LOST").isEmpty();
        m_lostFs = Env("SX_ROAD_LOST_FS").isEmpty() ? QStringLiteral("FAT32") : Env("SX_ROAD_LOST_FS");
        m_forensic = Env("SX_ROAD") == QLatin1String("forensic");
        m_administrator = Env("SX_ROAD") == QLatin1String("administrator");
        m_forensicImage = Env("SX_ROAD_FORENSIC_IMAGE");
        m_forensicVolumes = Env("SX_ROAD_VOLUMES").isEmpty() ? 2 : Env("SX_ROAD_VOLUMES").toInt();
        m_raidMembers = Env("SX_ROAD_RAID").split(QLatin1Char(','), Qt::SkipEmptyParts);
        m_raidBlock = Env("SX_ROAD_RAID_BLOCK");
        m_raidParity = Env("SX_ROAD_RAID_PARITY");
        if (Env("SX_ROAD_PROGRAM") == QLatin1String("Mendolith"))
            BuildPhotoSteps();
        else if (Env("SX_ROAD_PROGRAM") == QLatin1String("Kinoveld"))
            BuildVideoSteps();
        else
            BuildSteps();
        Start();
        if (m_photo.isEmpty())
            Log(QStringLiteral("driver loaded; volume \"%1\", destination %2").arg(m_label, m_dest));
        else
            Log(QStringLiteral("driver loaded; photo %1, sample %2, destination %3").arg(m_photo, m_sample, m_dest));
    }

private:
    // What to recover: everything, Next.
    void EverythingSteps(int wait)
    {
        // 1. What to recover: everything.
        m_steps.push_back({QStringLiteral("the \"Everything\" tile"), wait,
                           []() { return ByName<QAbstractButton>(QStringLiteral("EverythingTile")) != nullptr; },
                           []() {
                               auto *tile = ByName<QAbstractButton>(QStringLiteral("EverythingTile"));
                               if (tile && !tile->isChecked())
                                   Click(tile);
                           },
                           {}});
        m_steps.push_back({QStringLiteral("\"Everything\" chosen, \"Next\""), wait,
                           []() {
                               auto *tile = ByName<QAbstractButton>(QStringLiteral("EverythingTile"));
                               return tile && tile->isChecked() && Button(QStringLiteral("Next"));
                           },
                           []() { Click(Button(QStringLiteral("Next"))); },
                           {}});
    }

    // The shown tile whose label holds SX_ROAD_LABEL (is it, with
    // SX_ROAD_LABEL_EXACT), on the page of that name when one is given. Another shown tile of the same label ends the
    // road: it belongs to a volume the road did not attach (another run's,
    // a device left attached), and which of the two is found first is
    // chance, so the road would scan or image the wrong one.
    QAbstractButton *OwnTile(const QString &pageName = QString())
    {
        QWidget *page = pageName.isEmpty() ? nullptr : ByName(pageName);
        if (!pageName.isEmpty() && !page)
            return nullptr;
        const auto shows = [this](const QString &text) {
            return m_exactLabel ? text.trimmed() == m_label : text.contains(m_label);
        };
        QVector<QAbstractButton *> tiles;
        for (QWidget *w : QApplication::allWidgets()) {
            auto *label = qobject_cast<QLabel *>(w);
            if (!label || !Shown(label) || !(shows(label->text()) || shows(label->accessibleName())))
                continue;
            auto *button = AncestorOf<QAbstractButton>(label);
            if (button && (!page || page->isAncestorOf(button)) && !tiles.contains(button))
                tiles.push_back(button);
        }
        if (tiles.size() > 1)
            Fail(QStringLiteral("%1 tiles show \"%2\": another attached volume carries this road's label")
                     .arg(tiles.size())
                     .arg(m_label));
        return tiles.isEmpty() ? nullptr : tiles.front();
    }

    // What to recover, the volume tile, Scan.
    void ScanSteps(int wait)
    {
        EverythingSteps(wait);
        // 2. Recover from: the image's volume tile, by the label it shows; deep scan off.
        m_steps.push_back({QStringLiteral("the volume tile showing \"%1\"").arg(m_label), wait,
                           [this]() { return OwnTile() != nullptr; }, [this]() { Click(OwnTile()); }, {}});
        m_steps.push_back({QStringLiteral("the tile chosen, deep scan off, \"Scan\""), wait,
                           [this]() {
                               QAbstractButton *tile = OwnTile();
                               auto *deep = ByName<QAbstractSlider>(QStringLiteral("DeepScanSwitch"));
                               return tile && tile->isChecked() && Button(QStringLiteral("Scan"))
                                      && (!deep || deep->value() == deep->minimum());
                           },
                           []() { Click(Button(QStringLiteral("Scan"))); },
                           {}});
    }

    // The row of a shown list (by object name) whose column `column` reads `text`.
    static QTreeWidgetItem *RowWith(const QString &list, int column, const QString &text)
    {
        auto *tree = ByName<QTreeWidget>(list);
        if (!tree)
            return nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(column).trimmed() == text)
                return *it;
        return nullptr;
    }
    // A radio button takes a click on its indicator, at its left.
    static void ClickIndicator(QAbstractButton *button)
    {
        if (button)
            Click(button, QPoint(8, button->height() / 2));
    }
    static void ClickRow(QTreeWidgetItem *item)
    {
        if (!item)
            return;
        QTreeWidget *tree = item->treeWidget();
        tree->scrollToItem(item);
        Click(tree->viewport(), tree->visualItemRect(item).center());
    }

    // The RAID road up to the scan of the rebuilt volume.
    void RaidSteps(int wait)
    {
        const auto menuEntry = []() { return AncestorOf<QAbstractButton>(LabelWith(QStringLiteral("RAID Recovery"))); };
        m_steps.push_back({QStringLiteral("the option menu's \"RAID Recovery\""), wait,
                           [menuEntry]() { return menuEntry() != nullptr; },
                           [menuEntry]() { Click(menuEntry()); }, {}});
        m_steps.push_back({QStringLiteral("the RAID home page, \"Next\""), wait,
                           []() { return ByName(QStringLiteral("RAIDMainPageWidget")) && Button(QStringLiteral("Next")); },
                           []() { Click(Button(QStringLiteral("Next"))); }, {}});
        // Column 3 of the source list holds the disk's sector count.
        for (int m = 0; m < m_raidMembers.size(); ++m) {
            const QString sectors = m_raidMembers[m];
            m_steps.push_back({QStringLiteral("member %1 (%2 sectors) in the source list").arg(m).arg(sectors), wait,
                               [sectors]() { return RowWith(QStringLiteral("SourceDiskTreeWidget"), 3, sectors) != nullptr; },
                               [sectors]() { ClickRow(RowWith(QStringLiteral("SourceDiskTreeWidget"), 3, sectors)); }, {}});
            m_steps.push_back({QStringLiteral("member %1 chosen, \"Add\"").arg(m), wait,
                               [sectors]() {
                                   QTreeWidgetItem *row = RowWith(QStringLiteral("SourceDiskTreeWidget"), 3, sectors);
                                   return row && row->isSelected() && ByName<QAbstractButton>(QStringLiteral("AddButton"));
                               },
                               [this, sectors]() {
                                   m_raidDisks << RowWith(QStringLiteral("SourceDiskTreeWidget"), 3, sectors)->text(0).trimmed();
                                   Click(ByName<QAbstractButton>(QStringLiteral("AddButton")));
                               },
                               [sectors]() { ClickRow(RowWith(QStringLiteral("SourceDiskTreeWidget"), 3, sectors)); }});
        }
        m_steps.push_back({QStringLiteral("the disk order complete, manual mode"), wait,
                           [this]() {
                               auto *order = ByName<QTreeWidget>(QStringLiteral("DiskOrderDiskTreeWidget"));
                               return order && order->topLevelItemCount() == m_raidMembers.size()
                                      && ByName<QAbstractButton>(QStringLiteral("ManuallyRadioButton"));
                           },
                           [this]() {
                               Log(QStringLiteral("disk order: ") + m_raidDisks.join(QStringLiteral(", ")));
                               ClickIndicator(ByName<QAbstractButton>(QStringLiteral("ManuallyRadioButton")));
                           },
                           {}});
        // The check marks as a user leaves them: only the members' block
        // size, every parity order.
        const auto tick = [this]() {
            for (QWidget *w : QApplication::allWidgets()) {
                auto *tree = qobject_cast<QTreeWidget *>(w);
                if (!tree)
                    continue;
                const bool blocks = tree->objectName() == QLatin1String("StripBlockSizeTreeWidget");
                const bool parity = tree->objectName() == QLatin1String("ParityOrderTreeWidget");
                for (int i = 0; (blocks || parity) && i < tree->topLevelItemCount(); ++i) {
                    QTreeWidgetItem *item = tree->topLevelItem(i);
                    item->setCheckState(0, parity || item->text(0).trimmed() == m_raidBlock ? Qt::Checked : Qt::Unchecked);
                }
            }
        };
        m_steps.push_back({QStringLiteral("manual mode: %1 and every parity order ticked, \"Build RAID\"").arg(m_raidBlock), wait,
                           []() {
                               auto *manual = qobject_cast<QAbstractButton *>(ByName(QStringLiteral("ManuallyRadioButton")));
                               return manual && manual->isChecked() && Button(QStringLiteral("Build RAID"));
                           },
                           [tick]() {
                               tick();
                               Click(Button(QStringLiteral("Build RAID")));
                           },
                           []() {
                               auto *manual = ByName<QAbstractButton>(QStringLiteral("ManuallyRadioButton"));
                               if (manual && !manual->isChecked())
                                   ClickIndicator(manual);
                           }});
        const auto resultRow = [this]() -> QTreeWidgetItem * {
            auto *tree = ByName<QTreeWidget>(QStringLiteral("RAIDTreeWidget"));
            if (!tree || !ByName<QAbstractButton>(QStringLiteral("ShowVolumeListButton")))
                return nullptr;
            QStringList numbers;
            for (const QString &disk : m_raidDisks)
                numbers << disk.section(QLatin1Char(' '), -1);
            const QString order = QStringLiteral("HDD Order: ") + numbers.join(QLatin1Char('-'));
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem *row = tree->topLevelItem(i);
                QString details = row->text(0);
                details.replace(QLatin1Char('\n'), QLatin1Char(' '));
                if (details.contains(order) && row->text(2).trimmed().startsWith(QLatin1String("100"))
                    && row->text(4).contains(m_raidParity) && row->text(5).contains(m_raidBlock.section(QLatin1Char(' '), 0, 0)))
                    return row;
            }
            return nullptr;
        };
        m_steps.push_back({QStringLiteral("the search's 100 % row of the members' layout"), 4 * wait,
                           [resultRow]() { return resultRow() != nullptr; },
                           [this, resultRow]() {
                               auto *tree = ByName<QTreeWidget>(QStringLiteral("RAIDTreeWidget"));
                               for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                                   QTreeWidgetItem *row = tree->topLevelItem(i);
                                   Log(QStringLiteral("  row: %1 | %2 | %3 | %4")
                                           .arg(row->text(0).replace(QLatin1Char('\n'), QLatin1Char(' ')), row->text(2),
                                                row->text(4), row->text(5)));
                               }
                               ClickRow(resultRow());
                           },
                           {}});
        m_steps.push_back({QStringLiteral("the row chosen, \"Show Volume List\""), wait,
                           [resultRow]() {
                               QTreeWidgetItem *row = resultRow();
                               return row && row->isSelected();
                           },
                           []() { Click(ByName<QAbstractButton>(QStringLiteral("ShowVolumeListButton"))); },
                           [resultRow]() { ClickRow(resultRow()); }});
        const auto volume = [this]() -> QTreeWidgetItem * {
            auto *page = ByName(QStringLiteral("RAIDZozozudiWidget"));
            auto *tree = page ? page->findChild<QTreeWidget *>() : nullptr;
            if (!tree || !Shown(tree))
                return nullptr;
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->text(0).trimmed() == m_label)
                    return *it;
            return nullptr;
        };
        m_steps.push_back({QStringLiteral("the volume row \"%1\"").arg(m_label), wait,
                           [volume]() { return volume() != nullptr; }, [volume]() { ClickRow(volume()); }, {}});
        m_steps.push_back({QStringLiteral("the volume chosen, \"Scan\""), wait,
                           [volume]() {
                               QTreeWidgetItem *item = volume();
                               return item && item->isSelected() && Button(QStringLiteral("Scan"));
                           },
                           []() { Click(Button(QStringLiteral("Scan"))); },
                           [volume]() {
                               QTreeWidgetItem *item = volume();
                               if (item && !item->isSelected())
                                   ClickRow(item);
                           }});
        // The RAID disk's row scanned: the lost-partition search of the
        // virtual disk.
        if (m_lost)
            FoundPartitionSteps(wait);
    }

    // The question of an encrypted volume (BitlockerDlg, its password or
    // recovery key choice) answered with `wrong`, the refusal that shows
    // `refused` taken and logged as `logged` (with the refusal's own text
    // when that is empty), then the question answered with `right`. The
    // encrypted APFS volume's question comes again by itself; a BitLocker
    // volume's after "Scan" again (`scanAgain`).
    void SecretSteps(int wait, const QString &secret, const QString &wrong, const QString &right,
                     const QString &refused, const QString &logged, bool scanAgain)
    {
        const auto choice = []() -> QAbstractButton * {
            QWidget *dialog = ByName(QStringLiteral("BitlockerDlg"));
            return dialog ? ByName<QAbstractButton>(QStringLiteral("PasswordRadioButton"), dialog) : nullptr;
        };
        const auto question = [choice]() -> QLineEdit * {
            QWidget *dialog = ByName(QStringLiteral("BitlockerDlg"));
            auto *edit = dialog ? ByName<QLineEdit>(QStringLiteral("PasswordLineEdit"), dialog) : nullptr;
            QAbstractButton *typed = choice();
            return edit && edit->text().isEmpty() && typed && typed->isChecked()
                           && ByName<QAbstractButton>(QStringLiteral("OkButton"), dialog)
                       ? edit
                       : nullptr;
        };
        const auto answer = [this, question, choice](const QString &text) {
            QLineEdit *edit = question();
            if (!edit)
                return;
            Log(QStringLiteral("  the choice \"%1\"").arg(Plain(choice()->text())));
            QTest::keyClicks(edit, text);
            Click(ByName<QAbstractButton>(QStringLiteral("OkButton"), edit->window()));
        };
        // The password or recovery key choice is the question's first; a
        // question that starts on another is moved to it.
        const auto takeChoice = [choice]() {
            QAbstractButton *typed = choice();
            if (typed && !typed->isChecked())
                Click(typed, QPoint(8, typed->height() / 2));
        };
        m_steps.push_back({QStringLiteral("the question, a wrong %1 typed, \"OK\"").arg(secret), wait,
                           [question]() { return question() != nullptr; },
                           [answer, wrong]() { answer(wrong); }, takeChoice});
        m_steps.push_back({QStringLiteral("the message that it does not unlock the volume, \"OK\""), wait,
                           [refused]() {
                               QWidget *window = WindowWith(refused);
                               return window && Button(QStringLiteral("OK"), window);
                           },
                           [this, refused, logged]() {
                               QWidget *window = WindowWith(refused);
                               QString text = logged;
                               if (text.isEmpty()) {
                                   auto *box = window->findChild<QTextEdit *>();
                                   text = box ? box->toPlainText().simplified() : refused;
                               }
                               Log(QStringLiteral("message: ") + text);
                               Click(Button(QStringLiteral("OK"), window));
                           },
                           {}});
        std::function<void()> nudge = takeChoice;
        if (scanAgain) {
            // The refusal leaves no tile chosen: the volume's tile again.
            const auto chooseTile = [this]() {
                QAbstractButton *tile = OwnTile();
                if (tile && !tile->isChecked())
                    Click(tile);
            };
            m_steps.push_back({QStringLiteral("the message closed, the volume tile again"), wait,
                               [this, refused]() { return !WindowWith(refused) && OwnTile() != nullptr; }, chooseTile,
                               {}});
            m_steps.push_back({QStringLiteral("the tile chosen, \"Scan\" again"), wait,
                               [this]() {
                                   QAbstractButton *tile = OwnTile();
                                   return tile && tile->isChecked() && Button(QStringLiteral("Scan"));
                               },
                               []() { Click(Button(QStringLiteral("Scan"))); }, chooseTile});
            nudge = [takeChoice]() {
                if (ByName(QStringLiteral("BitlockerDlg")))
                    takeChoice();
                else if (!ByName(QStringLiteral("UnlockProgress")))
                    Click(Button(QStringLiteral("Scan")));
            };
        }
        m_steps.push_back({QStringLiteral("the question again, the %1 typed, \"OK\"").arg(secret), wait,
                           [question, refused]() { return question() != nullptr && !WindowWith(refused); },
                           [answer, right]() { answer(right); }, nudge});
    }

    // "Resume Recovery", the kept scan chosen in its list, "Resume".
    void ResumeSteps(int wait)
    {
        // The option menu's entries show their text in a label of their own.
        const auto menuEntry = []() {
            return AncestorOf<QAbstractButton>(LabelWith(QStringLiteral("Resume Recovery")));
        };
        m_steps.push_back({QStringLiteral("the option menu's \"Resume Recovery\""), wait,
                           [menuEntry]() { return menuEntry() != nullptr; },
                           [menuEntry]() { Click(menuEntry()); }, {}});
        const auto keptItem = [this]() -> QTreeWidgetItem * {
            auto *page = ByName(QStringLiteral("ResumeZozozudiWidget"));
            auto *list = page ? page->findChild<QTreeWidget *>() : nullptr;
            if (!list || !Shown(list))
                return nullptr;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = list->topLevelItem(i);
                if (QDir::cleanPath(item->text(4)) == QDir::cleanPath(m_scanFile))
                    return item;
            }
            return nullptr;
        };
        const auto clickKept = [keptItem]() {
            QTreeWidgetItem *item = keptItem();
            if (!item)
                return;
            QTreeWidget *list = item->treeWidget();
            list->scrollToItem(item);
            Click(list->viewport(), list->visualItemRect(item).center());
        };
        m_steps.push_back({QStringLiteral("the kept scan in the resume list"), wait,
                           [keptItem]() { return keptItem() != nullptr; }, clickKept, {}});
        m_steps.push_back({QStringLiteral("the kept scan chosen, \"Resume\""), wait,
                           [keptItem]() {
                               QTreeWidgetItem *item = keptItem();
                               return item && item->isSelected() && Button(QStringLiteral("Resume"));
                           },
                           []() { Click(Button(QStringLiteral("Resume"))); },
                           [keptItem, clickKept]() {
                               QTreeWidgetItem *item = keptItem();
                               if (item && !item->isSelected())
                                   clickKept();
                           }});
    }

    // The virtual-machine pages: the image added with "+", Mount, the
    // partition's row, Scan.
    // The forensic edition up to the scan of a volume of the loaded image.
    void ForensicSteps(int wait)
    {
        m_steps.push_back({QStringLiteral("the start dialog's \"Load Case\""), wait,
                           []() { return ByName<QAbstractButton>(QStringLiteral("LoadCaseButton")) != nullptr; },
                           []() { Click(ByName<QAbstractButton>(QStringLiteral("LoadCaseButton"))); }, {}});
        const auto select = []() -> QAbstractButton * {
            auto *button = ByName<QAbstractButton>(QStringLiteral("SelectImageButton"));
            return button && button->isEnabled() ? button : nullptr;
        };
        m_steps.push_back({QStringLiteral("the Load Case page's \"Select Forensic Image\""), wait,
                           [select]() { return select() != nullptr; }, [select]() { Click(select()); }, {}});
        PushPickerStep(QStringLiteral("the file picker, the image"), wait, &m_forensicImage);
        const auto deep = []() { return ByName<QAbstractSlider>(QStringLiteral("DeepScanSwitch")); };
        // The switch as SX_ROAD_DEEP asks (off unless it is 1).
        const bool deepWanted = Env("SX_ROAD_DEEP") == QLatin1String("1");
        const auto deepSet = [deep, deepWanted]() {
            return deep() && deep()->value() == (deepWanted ? deep()->maximum() : deep()->minimum());
        };
        const auto setDeep = [deep, deepSet]() {
            if (deep() && !deepSet())
                Click(deep());
        };
        m_steps.push_back({QStringLiteral("the image's details shown"), wait,
                           []() {
                               auto *table = ByName<QTableWidget>(QStringLiteral("DetailsTable"));
                               return !Picker() && table && table->rowCount() > 0 && Button(QStringLiteral("Scan"));
                           },
                           [this, setDeep]() {
                               auto *table = ByName<QTableWidget>(QStringLiteral("DetailsTable"));
                               for (int r = 0; r < table->rowCount(); ++r) {
                                   const QTableWidgetItem *label = table->item(r, 0);
                                   const QTableWidgetItem *value = table->item(r, 1);
                                   Log(QStringLiteral("  detail: %1 = %2")
                                           .arg(label ? label->text() : QString(), value ? value->text() : QString()));
                               }
                               // A volume image's switch is on this page.
                               if (m_forensicVolumes == 0)
                                   setDeep();
                           },
                           TypeIfOpen(m_forensicImage)});
        m_steps.push_back({QStringLiteral("\"Scan\" (the volume image's deep scan %1)").arg(deepWanted ? "on" : "off"), wait,
                           [this, deepSet]() { return (m_forensicVolumes != 0 || deepSet()) && Button(QStringLiteral("Scan")); },
                           []() { Click(Button(QStringLiteral("Scan"))); }, [this, setDeep]() {
                               if (m_forensicVolumes == 0)
                                   setDeep();
                           }});
        // A volume image is scanned at once: no volume page.
        if (m_forensicVolumes == 0)
            return;
        // The volume page: the image row with its volumes.
        const auto volume = [this]() -> QTreeWidgetItem * {
            auto *tree = ByName<QTreeWidget>(QStringLiteral("VolumeList"));
            if (!tree || tree->topLevelItemCount() != 1 || tree->topLevelItem(0)->childCount() != m_forensicVolumes)
                return nullptr;
            QTreeWidgetItem *image = tree->topLevelItem(0);
            for (int i = 0; i < image->childCount(); ++i)
                if (image->child(i)->text(3).trimmed() == m_label)
                    return image->child(i);
            return nullptr;
        };
        m_steps.push_back({QStringLiteral("the volume page: the image and %1 volumes, the %2 one").arg(m_forensicVolumes).arg(m_label), 2 * wait,
                           [volume]() { return volume() != nullptr; },
                           [this, volume]() {
                               QString shot = m_page;
                               shot.replace(QLatin1String(".png"), QLatin1String("_volumes.png"));
                               if (!m_page.isEmpty() && QGuiApplication::primaryScreen()->grabWindow(0).save(shot))
                                   Log(QStringLiteral("the volume page kept at ") + shot);
                               for (QTreeWidgetItemIterator it(ByName<QTreeWidget>(QStringLiteral("VolumeList"))); *it; ++it)
                                   Log(QStringLiteral("  row: %1 |%2|%3|%4| kind %5")
                                           .arg((*it)->text(0), (*it)->text(2).trimmed(), (*it)->text(3).trimmed(),
                                                (*it)->text(4).trimmed(), (*it)->text(5)));
                               ClickRow(volume());
                           },
                           {}});
        m_steps.push_back({QStringLiteral("the volume chosen, the Deep Scan switch on"), wait,
                           [volume, deep]() {
                               QTreeWidgetItem *item = volume();
                               return item && item->isSelected() && deep() && deep()->value() == deep()->maximum();
                           },
                           setDeep,
                           [volume]() {
                               QTreeWidgetItem *item = volume();
                               if (item && !item->isSelected())
                                   ClickRow(item);
                           }});
        m_steps.push_back({QStringLiteral("deep scan %1, \"Scan\"").arg(deepWanted ? "on" : "off"), wait,
                           [volume, deepSet]() {
                               QTreeWidgetItem *item = volume();
                               return item && item->isSelected() && deepSet() && Button(QStringLiteral("Scan"));
                           },
                           []() { Click(Button(QStringLiteral("Scan"))); }, setDeep});
    }

    // The evidence question answered: its five fields by their object
    // names, then "Save & Continue".
    void EvidenceSteps(int wait)
    {
        static const char *const fields[][2] = {{"CaseNumberLineEdit", "CASE-0042"},
                                                {"EvidenceNumberLineEdit", "EV-7"},
                                                {"ExaminerNameLineEdit", "A. Examiner"},
                                                {"UDLineEdit", "FAT32 volume of the case disk"},
                                                {"NotesLineEdit", "forensic road"}};
        const auto dialog = []() { return ByName(QStringLiteral("EvidenceOnSavingWdgt")); };
        // The notes are a text box, the others line edits.
        const auto textOf = [](QWidget *w) {
            if (auto *line = qobject_cast<QLineEdit *>(w))
                return line->text();
            if (auto *box = qobject_cast<QTextEdit *>(w))
                return box->toPlainText();
            return QString();
        };
        m_steps.push_back({QStringLiteral("the evidence question, its five fields"), 2 * wait,
                           [dialog]() { return dialog() && ByName<QAbstractButton>(QStringLiteral("SaveContinueButton"), dialog()); },
                           [this, dialog]() {
                               for (const auto &field : fields) {
                                   auto *edit = ByName<QWidget>(QLatin1String(field[0]), dialog());
                                   if (!edit) {
                                       Log(QStringLiteral("no evidence field ") + QLatin1String(field[0]));
                                       continue;
                                   }
                                   if (auto *line = qobject_cast<QLineEdit *>(edit))
                                       line->clear();
                                   else if (auto *box = qobject_cast<QTextEdit *>(edit))
                                       box->clear();
                                   edit->setFocus();
                                   QTest::keyClicks(edit, QLatin1String(field[1]));
                               }
                           },
                           {}});
        m_steps.push_back({QStringLiteral("the fields filled, \"Save & Continue\""), wait,
                           [dialog, textOf]() {
                               if (!dialog())
                                   return false;
                               for (const auto &field : fields) {
                                   auto *edit = ByName<QWidget>(QLatin1String(field[0]), dialog());
                                   if (!edit || textOf(edit) != QLatin1String(field[1]))
                                       return false;
                               }
                               return ByName<QAbstractButton>(QStringLiteral("SaveContinueButton"), dialog()) != nullptr;
                           },
                           [this, dialog]() {
                               Log(QStringLiteral("evidence question: \"Save & Continue\""));
                               Click(ByName<QAbstractButton>(QStringLiteral("SaveContinueButton"), dialog()));
                           },
                           {}});
    }

    void VmSteps(int wait)
    {
        const auto menuEntry = []() {
            return AncestorOf<QAbstractButton>(LabelWith(QStringLiteral("Virtual Machine Recovery")));
        };
        m_steps.push_back({QStringLiteral("the option menu's \"Virtual Machine Recovery\""), wait,
                           [menuEntry]() { return menuEntry() != nullptr; },
                           [menuEntry]() { Click(menuEntry()); }, {}});
        const auto addButton = []() -> QAbstractButton * {
            auto *button = ByName<QAbstractButton>(QStringLiteral("AddImageButton"));
            return button && button->isEnabled() ? button : nullptr;
        };
        m_steps.push_back({QStringLiteral("the image page's \"+\""), wait,
                           [addButton]() { return addButton() != nullptr; },
                           [addButton]() { Click(addButton()); }, {}});
        PushPickerStep(QStringLiteral("the file picker, the image"), wait, &m_vmImage);
        const auto listed = [this]() -> QTreeWidgetItem * {
            auto *list = ByName<QTreeWidget>(QStringLiteral("VmImageList"));
            for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = list->topLevelItem(i);
                if (QDir::cleanPath(item->text(5)) == QDir::cleanPath(m_vmImage))
                    return item;
            }
            return nullptr;
        };
        m_steps.push_back({QStringLiteral("the image listed and selected, \"Mount\""), wait,
                           [listed]() {
                               QTreeWidgetItem *item = listed();
                               return !Picker() && item && item->isSelected() && Button(QStringLiteral("Mount"));
                           },
                           [this, listed]() {
                               QTreeWidgetItem *item = listed();
                               Log(QStringLiteral("listed: %1 |%2|%3|").arg(item->text(0), item->text(2), item->text(4)));
                               Click(Button(QStringLiteral("Mount")));
                           },
                           TypeIfOpen(m_vmImage)});
        const auto partition = [this]() -> QTreeWidgetItem * {
            auto *page = ByName(QStringLiteral("VirtualMachineDriveWidget"));
            auto *tree = page ? page->findChild<QTreeWidget *>() : nullptr;
            if (!tree || !Shown(tree))
                return nullptr;
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                if ((*it)->text(0).trimmed() == m_label)
                    return *it;
            }
            return nullptr;
        };
        const auto clickPartition = [partition]() {
            QTreeWidgetItem *item = partition();
            if (!item)
                return;
            QTreeWidget *tree = item->treeWidget();
            tree->scrollToItem(item);
            Click(tree->viewport(), tree->visualItemRect(item).center());
        };
        m_steps.push_back({QStringLiteral("the partition row \"%1\"").arg(m_label), wait,
                           [partition]() { return partition() != nullptr; }, clickPartition, {}});
        m_steps.push_back({QStringLiteral("the partition chosen, \"Scan\""), wait,
                           [partition]() {
                               QTreeWidgetItem *item = partition();
                               return item && item->isSelected() && Button(QStringLiteral("Scan"));
                           },
                           []() { Click(Button(QStringLiteral("Scan"))); },
                           [partition, clickPartition]() {
                               QTreeWidgetItem *item = partition();
                               if (item && !item->isSelected())
                                   clickPartition();
                           }});
    }

    // The lost-partition pages: "Can't Find Drive", Scan; the disk's tile
    // SX_ROAD_LABEL, "Search"; the search's end notice taken; the FAT32
    // partition found at sector 2048 chosen, deep scan off, "Scan".
    void LostSteps(int wait)
    {
        EverythingSteps(wait);
        const auto lostTile = []() {
            return AncestorOf<QAbstractButton>(LabelWith(QStringLiteral("Can't Find Drive")));
        };
        m_steps.push_back({QStringLiteral("the \"Can't Find Drive\" tile"), wait,
                           [lostTile]() { return lostTile() != nullptr; }, [lostTile]() { Click(lostTile()); }, {}});
        m_steps.push_back({QStringLiteral("the tile chosen, \"Scan\""), wait,
                           [lostTile]() {
                               QAbstractButton *tile = lostTile();
                               return tile && tile->isChecked() && Button(QStringLiteral("Scan"));
                           },
                           []() { Click(Button(QStringLiteral("Scan"))); },
                           // Other disks attached meanwhile rebuild the tiles unchosen.
                           [lostTile]() {
                               QAbstractButton *tile = lostTile();
                               if (tile && !tile->isChecked())
                                   Click(tile);
                           }});
        const auto diskTile = [this]() { return OwnTile(QStringLiteral("SearchLostVolumeWidget")); };
        m_steps.push_back({QStringLiteral("the Select Disk page's tile showing \"%1\"").arg(m_label), wait,
                           [diskTile]() { return diskTile() != nullptr; }, [diskTile]() { Click(diskTile()); }, {}});
        m_steps.push_back({QStringLiteral("the disk chosen, \"Search\""), wait,
                           [diskTile]() {
                               QAbstractButton *tile = diskTile();
                               return tile && tile->isChecked() && Button(QStringLiteral("Search"));
                           },
                           []() { Click(Button(QStringLiteral("Search"))); },
                           [diskTile]() {
                               QAbstractButton *tile = diskTile();
                               if (tile && !tile->isChecked())
                                   Click(tile);
                           }});
        FoundPartitionSteps(wait);
    }

    // The search page after a search started: its end notice taken, the
    // partition found at sector 2048 with the file system SX_ROAD_LOST_FS
    // (FAT32 unless set) chosen, deep scan off, "Scan".
    void FoundPartitionSteps(int wait)
    {
        const QString completed = QStringLiteral("Process to search lost partitions completed.");
        const auto notice = [completed]() -> QAbstractButton * {
            QWidget *window = WindowWith(completed);
            return window ? Button(QStringLiteral("OK"), window) : nullptr;
        };
        m_steps.push_back({QStringLiteral("\"%1\"").arg(completed), 2 * wait,
                           [notice]() { return notice() != nullptr; },
                           [this, notice, completed]() {
                               QWidget *window = WindowWith(completed);
                               QString body;
                               for (auto *text : window->findChildren<QTextEdit *>())
                                   body += text->toPlainText().simplified() + QLatin1Char(' ');
                               for (auto *label : window->findChildren<QLabel *>())
                                   body += label->text().simplified() + QLatin1Char(' ');
                               Log(QStringLiteral("message: ") + completed + QStringLiteral(" (") + body.trimmed()
                                   + QLatin1Char(')'));
                               Click(notice());
                           },
                           {}});
        // The partition row: its file system, starting at sector 2048.
        const auto partition = [this]() -> QTreeWidgetItem * {
            auto *tree = ByName<QTreeWidget>(QStringLiteral("LostVolumeTree"));
            if (!tree)
                return nullptr;
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                if ((*it)->text(5).trimmed() == m_lostFs && (*it)->text(7).trimmed() == QLatin1String("2048"))
                    return *it;
            return nullptr;
        };
        m_steps.push_back({QStringLiteral("the notice closed, the %1 partition at 2048").arg(m_lostFs), wait,
                           [partition, completed]() { return !WindowWith(completed) && partition(); },
                           [partition]() { ClickRow(partition()); }, {}});
        m_steps.push_back({QStringLiteral("the partition chosen, deep scan off, \"Scan\""), wait,
                           [partition]() {
                               QTreeWidgetItem *item = partition();
                               auto *deep = ByName<QAbstractSlider>(QStringLiteral("DeepScanSwitch"));
                               return item && item->isSelected() && Button(QStringLiteral("Scan"))
                                      && (!deep || deep->value() == deep->minimum());
                           },
                           [this, partition]() {
                               QTreeWidgetItem *item = partition();
                               Log(QStringLiteral("listed: %1 |%2|%3|%4|")
                                       .arg(item->text(0).trimmed(), item->text(4).trimmed(), item->text(5).trimmed(),
                                            item->text(7).trimmed()));
                               Click(Button(QStringLiteral("Scan")));
                           },
                           [partition]() {
                               QTreeWidgetItem *item = partition();
                               if (item && !item->isSelected())
                                   ClickRow(item);
                           }});
    }

    // The imaging pages: "Create Image", the volume tile, "Create", the
    // image file named in the save picker; the job's end notice; the
    // created image's row the page selected, "Scan".
    void CreateImageSteps(int wait)
    {
        // The option menu's entry, not the page's heading of the same text.
        const auto menuEntry = []() -> QAbstractButton * {
            for (QWidget *w : QApplication::allWidgets()) {
                auto *label = qobject_cast<QLabel *>(w);
                if (label && Shown(label) && label->text() == QLatin1String("Create Image"))
                    if (auto *entry = AncestorOf<QAbstractButton>(label))
                        return entry;
            }
            return nullptr;
        };
        m_steps.push_back({QStringLiteral("the option menu's \"Create Image\""), wait,
                           [menuEntry]() { return menuEntry() != nullptr; },
                           [menuEntry]() { Click(menuEntry()); }, {}});
        const auto tile = [this]() { return OwnTile(QStringLiteral("CreateImageWidget")); };
        m_steps.push_back({QStringLiteral("the Create Image page's volume tile showing \"%1\"").arg(m_label), wait,
                           [tile]() { return tile() != nullptr; }, [tile]() { Click(tile()); }, {}});
        m_steps.push_back({QStringLiteral("the tile chosen, \"Create\""), wait,
                           [tile]() {
                               QAbstractButton *chosen = tile();
                               return chosen && chosen->isChecked() && Button(QStringLiteral("Create"));
                           },
                           []() { Click(Button(QStringLiteral("Create"))); }, {}});
        PushPickerStep(QStringLiteral("the save picker, the image file"), wait, &m_createdImage);
        // The notice is shown without waiting; the job's progress lines stay
        // on the page behind it.
        const auto notice = []() -> QWidget * {
            QWidget *dialog = ByName(QStringLiteral("ImagingResult"));
            return dialog && Button(QStringLiteral("OK"), dialog) ? dialog : nullptr;
        };
        m_steps.push_back({QStringLiteral("the imaging job's end notice"), 4 * wait,
                           [notice]() { return !Picker() && notice() != nullptr; },
                           [this, notice]() {
                               QWidget *dialog = notice();
                               auto *text = dialog->findChild<QTextEdit *>();
                               const QString message = text ? text->toPlainText().simplified() : QString();
                               Log(QStringLiteral("message: ") + message);
                               if (message != QLatin1String("Image created successfully."))
                                   Fail(QStringLiteral("the imaging job did not succeed"));
                               Click(Button(QStringLiteral("OK"), dialog));
                           },
                           TypeIfOpen(m_createdImage)});
        const auto created = [this]() -> QTreeWidgetItem * {
            auto *tree = ByName<QTreeWidget>(QStringLiteral("ImageVolumeTree"));
            QTreeWidgetItem *item = tree ? tree->currentItem() : nullptr;
            if (!item || !item->isSelected() || ByName(QStringLiteral("ImagingResult")))
                return nullptr;
            return QDir::cleanPath(item->text(4).trimmed()) == QDir::cleanPath(m_createdImage) ? item : nullptr;
        };
        m_steps.push_back({QStringLiteral("the created image listed and selected, deep scan off, \"Scan\""), wait,
                           [created]() {
                               auto *deep = ByName<QAbstractSlider>(QStringLiteral("DeepScanSwitch"));
                               return created() && Button(QStringLiteral("Scan"))
                                      && (!deep || deep->value() == deep->minimum());
                           },
                           [this, created]() {
                               QTreeWidgetItem *item = created();
                               Log(QStringLiteral("listed: %1 |%2|%3|")
                                       .arg(item->text(0), item->text(2).trimmed(), item->text(3).trimmed()));
                               Click(Button(QStringLiteral("Scan")));
                           },
                           {}});
    }

    // The file list's row that shows `text` in a column, and where a user
    // double-clicks it (on that text, away from the check box).
    static QTreeWidgetItem *RowWith(const QString &text, QPoint *at)
    {
        auto *tree = ByName<QTreeWidget>(QStringLiteral("RightTree"));
        if (!tree)
            return nullptr;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            for (int c = 0; c < tree->columnCount(); ++c) {
                if (item->text(c).trimmed() != text)
                    continue;
                tree->scrollToItem(item);
                if (at)
                    *at = QPoint(tree->header()->sectionViewportPosition(c) + tree->header()->sectionSize(c) / 2,
                                 tree->visualItemRect(item).center().y());
                return item;
            }
        }
        return nullptr;
    }

    // A user's double-click as the window system gives it: a click, then a
    // press that Qt follows with the double-click, then its release.
    // (QTest::mouseDClick alone sends a press and the double-click: a tree
    // view whose row was not selected is still selecting from that press and
    // ignores the double-click.)
    static void DoubleClickRow(const QString &text)
    {
        QPoint at;
        if (!RowWith(text, &at))
            return;
        QWidget *viewport = ByName<QTreeWidget>(QStringLiteral("RightTree"))->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    }

    // Before Recover: the photo's folder opened from the file list, the
    // photo previewed, the window with its picture kept and closed; the
    // marks stay as they were.
    void PreviewSteps(int wait, const std::function<bool(Qt::CheckState)> &topIs, const std::function<bool()> &marked,
                      const std::function<void()> &clickTop)
    {
        m_steps.push_back({QStringLiteral("everything marked, the folder \"Fotos+Bilder\" in the file list"), wait,
                           [topIs, marked]() {
                               return topIs(Qt::Checked) && marked() && RowWith(QStringLiteral("Fotos+Bilder"), nullptr);
                           },
                           []() { DoubleClickRow(QStringLiteral("Fotos+Bilder")); },
                           [topIs, clickTop]() {
                               if (topIs(Qt::Unchecked))
                                   clickTop();
                           }});
        m_steps.push_back({QStringLiteral("\"photo.jpg\" in the file list"), wait,
                           []() { return RowWith(QStringLiteral("photo.jpg"), nullptr) != nullptr; },
                           []() { DoubleClickRow(QStringLiteral("photo.jpg")); },
                           []() { DoubleClickRow(QStringLiteral("Fotos+Bilder")); }});
        const auto picture = []() {
            auto *window = ByName(QStringLiteral("PreviewWindow"));
            auto *label = window ? ByName<QLabel>(QStringLiteral("PreviewLabel"), window) : nullptr;
            return label && label->pixmap() && !label->pixmap()->isNull();
        };
        m_steps.push_back({QStringLiteral("the preview window with the picture"), wait, picture,
                           [this]() {
                               if (QGuiApplication::primaryScreen()->grabWindow(0).save(m_preview))
                                   Log(QStringLiteral("the preview kept at ") + m_preview);
                               Click(ByName<QAbstractButton>(QStringLiteral("PreviewCloseButton")));
                           },
                           []() { DoubleClickRow(QStringLiteral("photo.jpg")); }});
        m_steps.push_back({QStringLiteral("the preview window closed"), wait,
                           []() { return !ByName(QStringLiteral("PreviewWindow")); }, {},
                           []() { Click(ByName<QAbstractButton>(QStringLiteral("PreviewCloseButton"))); }});
        // The movie beside the photo, played by the preview's player to its
        // end: the player reports the end of the media at once (its
        // playlist then moves on), so the driver listens for it.
        m_steps.push_back({QStringLiteral("\"clip.mp4\" in the file list"), wait,
                           []() { return RowWith(QStringLiteral("clip.mp4"), nullptr) != nullptr; },
                           [this]() {
                               DoubleClickRow(QStringLiteral("clip.mp4"));
                               WatchMoviePlayer();
                           },
                           {}});
        m_steps.push_back({QStringLiteral("the movie played to its end, the time label at \"/ 00:03\""), wait,
                           [this]() {
                               WatchMoviePlayer();
                               return m_movieEnded && m_movieLabel.endsWith(QLatin1String("/ 00:03"));
                           },
                           [this]() {
                               QString shot = m_preview;
                               shot.insert(shot.endsWith(QLatin1String(".png")) ? shot.size() - 4 : shot.size(),
                                           QStringLiteral("-movie"));
                               if (QGuiApplication::primaryScreen()->grabWindow(0).save(shot))
                                   Log(QStringLiteral("the movie's end kept at ") + shot);
                               Log(QStringLiteral("the movie played to its end: ") + m_movieLabel);
                               Click(ByName<QAbstractButton>(QStringLiteral("PreviewCloseButton")));
                           },
                           [this]() {
                               // A double-click the busy page let pass is given again.
                               if (!ByName(QStringLiteral("PreviewWindow"))) {
                                   Log(QStringLiteral("  no preview window: \"clip.mp4\" double-clicked again"));
                                   DoubleClickRow(QStringLiteral("clip.mp4"));
                                   WatchMoviePlayer();
                               }
                           }});
        m_steps.push_back({QStringLiteral("the preview window closed after the movie"), wait,
                           []() { return !ByName(QStringLiteral("PreviewWindow")); }, {},
                           []() { Click(ByName<QAbstractButton>(QStringLiteral("PreviewCloseButton"))); }});
    }

    // The preview window's media player (built by the first media preview
    // and started before that preview returns): its end of media and the
    // time label then. Nothing to watch before it exists.
    void WatchMoviePlayer()
    {
        if (m_movieWatched)
            return;
        for (QWidget *w : QApplication::allWidgets()) {
            if (w->objectName() != QLatin1String("PreviewPlayer"))
                continue;
            auto *media = w->findChild<QMediaPlayer *>();
            auto *label = w->findChild<QLabel *>(QStringLiteral("PlayerTimeLabel"));
            if (!media || !label)
                continue;
            m_movieWatched = true;
            connect(media, &QMediaPlayer::mediaStatusChanged, this, [this, label](QMediaPlayer::MediaStatus status) {
                if (status == QMediaPlayer::EndOfMedia) {
                    m_movieEnded = true;
                    m_movieLabel = label->text();
                }
            });
            connect(media, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this, [this, media]() {
                Log(QStringLiteral("the player says: ") + media->errorString());
            });
            return;
        }
    }

    // The disks this user may not read, said on Recover From, and the button
    // that starts the program as administrator.
    void AdministratorSteps(int wait)
    {
        EverythingSteps(wait);
        const auto notice = []() -> QLabel * {
            auto *label = ByName<QLabel>(QStringLiteral("RefusedDisksLabel"));
            auto *button = ByName<QAbstractButton>(QStringLiteral("StartAsAdministratorButton"));
            return label && button && button->isEnabled()
                           && label->text().contains(QLatin1String(" administrator rights to be read."))
                       ? label
                       : nullptr;
        };
        m_steps.push_back({QStringLiteral("the sentence of the disks left out and \"Start as Administrator\""), wait,
                           [notice]() { return notice() != nullptr; },
                           [this, notice]() {
                               auto *button = ByName<QAbstractButton>(QStringLiteral("StartAsAdministratorButton"));
                               Log(QStringLiteral("notice: \"%1\", button \"%2\"")
                                       .arg(notice()->text(), Plain(button->text())));
                               if (!m_page.isEmpty() && QGuiApplication::primaryScreen()->grabWindow(0).save(m_page))
                                   Log(QStringLiteral("the page kept at ") + m_page);
                               Click(button);
                           },
                           {}});
        // Pressed, it waits for pkexec (a click lost to a drive-list
        // refresh is given again); the program then ends by itself.
        m_steps.push_back({QStringLiteral("\"Start as Administrator\" pressed, waiting for pkexec"), wait,
                           []() {
                               auto *button = ByName<QAbstractButton>(QStringLiteral("StartAsAdministratorButton"));
                               return button && !button->isEnabled();
                           },
                           {},
                           []() {
                               auto *button = ByName<QAbstractButton>(QStringLiteral("StartAsAdministratorButton"));
                               if (button && button->isEnabled())
                                   Click(button);
                           }});
    }

    void BuildSteps()
    {
        // Limits for a program that hangs, not for a slow one: a busy
        // machine may take many times as long as an idle one.
        const int wait = 90000;
        if (m_administrator) {
            AdministratorSteps(wait);
            return;
        }
        if (m_forensic)
            ForensicSteps(wait);
        else if (!m_raidMembers.isEmpty())
            RaidSteps(wait);
        else if (!m_vmImage.isEmpty())
            VmSteps(wait);
        else if (!m_createdImage.isEmpty())
            CreateImageSteps(wait);
        else if (m_lost)
            LostSteps(wait);
        else if (m_resume)
            ResumeSteps(wait);
        else
            ScanSteps(wait);
        // The encrypted APFS volume: a wrong password first.
        if (!m_password.isEmpty())
            SecretSteps(wait, QStringLiteral("password"), QStringLiteral("not the password"), m_password,
                        QStringLiteral("does not unlock the volume"),
                        QStringLiteral("the password does not unlock the volume"), false);
        // The BitLocker volume: first a recovery password of the right form
        // (eight groups, each a multiple of 11) that is not the volume's.
        if (!m_recoveryPassword.isEmpty())
            SecretSteps(wait, QStringLiteral("recovery password"),
                        QStringLiteral("111111-222222-333333-444444-555555-666666-077077-099099"), m_recoveryPassword,
                        QStringLiteral("Failed to scan encrypted drive."), QString(), true);
        // 3. The scan (or the load of the kept scan) ends with its summary;
        // every file marked again from the top item.
        m_steps.push_back({QStringLiteral("the scan's end (\"MsgInfoDlg\")"), 2 * wait,
                           []() {
                               auto *dialog = ByName(QStringLiteral("MsgInfoDlg"));
                               return dialog && Button(QStringLiteral("OK"), dialog);
                           },
                           []() { Click(Button(QStringLiteral("OK"), ByName(QStringLiteral("MsgInfoDlg")))); },
                           {}});
        const auto topItem = []() -> QTreeWidgetItem * {
            auto *tree = ByName<QTreeWidget>(QStringLiteral("NormalListTree"));
            return tree && tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr;
        };
        const auto clickTop = []() {
            auto *tree = ByName<QTreeWidget>(QStringLiteral("NormalListTree"));
            if (tree)
                Click(tree->viewport(), CheckBoxOf(tree));
        };
        // A source that starts in the File Type view: the folder tree is
        // one click on "Classic List" away.
        m_steps.push_back({QStringLiteral("the summary closed, the folder tree or \"Classic List\""), wait,
                           []() {
                               return !ByName(QStringLiteral("MsgInfoDlg"))
                                      && (ByName(QStringLiteral("NormalListTree"))
                                          || Button(QStringLiteral("Classic List")));
                           },
                           [this]() {
                               if (!m_page.isEmpty() && QGuiApplication::primaryScreen()->grabWindow(0).save(m_page))
                                   Log(QStringLiteral("the finished page kept at ") + m_page);
                               for (QWidget *w : QApplication::allWidgets()) {
                                   auto *tree = qobject_cast<QTreeWidget *>(w);
                                   if (tree && tree->objectName().endsWith(QLatin1String("ListTree")))
                                       Log(QStringLiteral("  %1: %2 top items, shown %3, %4 under the first")
                                               .arg(tree->objectName())
                                               .arg(tree->topLevelItemCount())
                                               .arg(Shown(tree))
                                               .arg(tree->topLevelItemCount() > 0
                                                        ? tree->topLevelItem(0)->childCount()
                                                        : 0));
                               }
                               if (!ByName(QStringLiteral("NormalListTree")))
                                   Click(Button(QStringLiteral("Classic List")));
                           },
                           {}});
        // The status line tells when the page has taken a click in; a click
        // that came while the page was busy is given again.
        const auto marked = []() {
            auto *status = ByName<QLabel>(QStringLiteral("StatusLineLabel"));
            return status && status->text().startsWith(QLatin1String("Marked"));
        };
        const auto topIs = [topItem](Qt::CheckState state) {
            QTreeWidgetItem *item = topItem();
            return item && item->checkState(0) == state;
        };
        m_steps.push_back({QStringLiteral("the folder tree's top item, checked"), wait,
                           [topIs, marked]() { return topIs(Qt::Checked) && marked(); }, clickTop, {}});
        m_steps.push_back({QStringLiteral("the top item unchecked, nothing marked"), wait,
                           [topIs, marked]() { return topIs(Qt::Unchecked) && !marked(); }, clickTop,
                           [topIs, clickTop]() {
                               if (topIs(Qt::Checked))
                                   clickTop();
                           }});
        if (!m_preview.isEmpty())
            PreviewSteps(wait, topIs, marked, clickTop);
        m_steps.push_back({QStringLiteral("the top item checked again, everything marked, \"Recover\""), wait,
                           [topIs, marked]() { return topIs(Qt::Checked) && marked() && Button(QStringLiteral("Recover")); },
                           []() { Click(Button(QStringLiteral("Recover"))); },
                           [topIs, clickTop]() {
                               if (topIs(Qt::Unchecked))
                                   clickTop();
                           }});
        // 4. Recover, Browse, the picker answered, Save.
        m_steps.push_back({QStringLiteral("the saving dialog's \"Browse...\""), wait,
                           []() { return ByName<QAbstractButton>(QStringLiteral("BrowseButton"), ByName(QStringLiteral("SavingDlg"))); },
                           []() { Click(ByName<QAbstractButton>(QStringLiteral("BrowseButton"), ByName(QStringLiteral("SavingDlg")))); },
                           {}});
        const auto typePath = [this]() { TypeIntoPicker(m_dest); };
        m_steps.push_back({QStringLiteral("the folder picker"), wait,
                           []() {
                               QFileDialog *picker = Picker();
                               return picker && picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                           },
                           typePath, {}});
        m_steps.push_back({QStringLiteral("the destination taken, \"Save\""), wait,
                           [this]() {
                               auto *field = ByName<QLineEdit>(QStringLiteral("DestinationLineEdit"));
                               return !Picker() && field && QDir::cleanPath(field->text()) == QDir::cleanPath(m_dest)
                                      && Button(QStringLiteral("Save"), ByName(QStringLiteral("SavingDlg")));
                           },
                           []() { Click(Button(QStringLiteral("Save"), ByName(QStringLiteral("SavingDlg")))); },
                           // The picker's completer may take the first Return.
                           [typePath]() {
                               if (Picker())
                                   typePath();
                           }});
        // A forensic-edition user is asked for the case's evidence details
        // before a save until they turn the question off (unless the image
        // holds them, SX_ROAD_EVIDENCE=image); this one skips it.
        if (m_forensic && Env("SX_ROAD_EVIDENCE") != QLatin1String("image"))
            EvidenceSteps(wait);
        else
        m_steps.push_back({QStringLiteral("the evidence question skipped, or none asked"), 2 * wait,
                           []() {
                               QWidget *question = ByName(QStringLiteral("EvidenceOnSavingWdgt"));
                               return (question && question->isVisible()
                                       && ByName<QAbstractButton>(QStringLiteral("SkipContinueButton"), question))
                                      || LabelWith(QStringLiteral("Data saved successfully"));
                           },
                           [this]() {
                               QWidget *question = ByName(QStringLiteral("EvidenceOnSavingWdgt"));
                               if (!question || !question->isVisible())
                                   return;
                               Log(QStringLiteral("evidence question: \"Skip & Continue\""));
                               Click(ByName<QAbstractButton>(QStringLiteral("SkipContinueButton"), question));
                           },
                           {}});
        m_steps.push_back({QStringLiteral("\"Data saved successfully\""), 2 * wait,
                           []() {
                               QLabel *label = LabelWith(QStringLiteral("Data saved successfully"));
                               return label && Button(QStringLiteral("OK"), label->window());
                           },
                           [this]() {
                               QLabel *label = LabelWith(QStringLiteral("Data saved successfully"));
                               Log(QStringLiteral("message: Data saved successfully"));
                               Click(Button(QStringLiteral("OK"), label->window()));
                           },
                           {}});
        // 5. The window closed. A scan to keep: Yes to the offer, the file
        // picker answered, the saved notice taken. A resumed scan: Yes to
        // the close question. Otherwise No to every question on the way out,
        // but Yes to leaving results that cannot be kept.
        m_steps.push_back({QStringLiteral("the main window, to close"), wait,
                           []() {
                               return ByName(QStringLiteral("MainWin"))
                                      && !LabelWith(QStringLiteral("Data saved successfully"));
                           },
                           []() { ByName(QStringLiteral("MainWin"))->close(); },
                           {}});
        const auto answer = [](const QString &question, const QString &button) -> QAbstractButton * {
            QWidget *window = WindowWith(question);
            return window ? Button(button, window) : nullptr;
        };
        if (m_resume) {
            const QString question = QStringLiteral("Do you want to close");
            m_steps.push_back({QStringLiteral("the close question, \"Yes\""), wait,
                               [answer, question]() { return answer(question, QStringLiteral("Yes")) != nullptr; },
                               [answer, question]() { Click(answer(question, QStringLiteral("Yes"))); }, {}});
        } else if (!m_scanFile.isEmpty()) {
            const QString offer = QStringLiteral("Save Scan Information?");
            m_steps.push_back({QStringLiteral("the offer to keep the scan, \"Yes\""), wait,
                               [answer, offer]() { return answer(offer, QStringLiteral("Yes")) != nullptr; },
                               [answer, offer]() { Click(answer(offer, QStringLiteral("Yes"))); }, {}});
            const auto typeScanFile = [this]() { TypeIntoPicker(m_scanFile); };
            m_steps.push_back({QStringLiteral("the scan file's picker"), wait,
                               []() {
                                   QFileDialog *picker = Picker();
                                   return picker && picker->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                               },
                               typeScanFile,
                               [typeScanFile]() {
                                   if (Picker())
                                       typeScanFile();
                               }});
            const QString saved = QStringLiteral("Scan information is saved successfully.");
            m_steps.push_back({QStringLiteral("\"Scan information is saved successfully.\""), 2 * wait,
                               [answer, saved]() { return answer(saved, QStringLiteral("OK")) != nullptr; },
                               [this, answer, saved]() {
                                   Log(QStringLiteral("message: ") + saved);
                                   Click(answer(saved, QStringLiteral("OK")));
                               },
                               {}});
        }
        // Each question the way out asks is answered once it shows; the
        // next one comes after the program has handled that answer. Results
        // that cannot be kept (a RAID set's) are let go: "Yes" to leaving.
        m_steps.push_back({QStringLiteral("the program's end"), wait, []() { return false; }, {},
                           [this, answer]() {
                               const QString lost = QStringLiteral("Scan result will be lost");
                               if (QAbstractButton *yes = answer(lost, QStringLiteral("Yes"))) {
                                   Log(QStringLiteral("  on the way out: \"Yes\" to leaving results that cannot be kept"));
                                   Click(yes);
                               } else if (QAbstractButton *no = Button(QStringLiteral("No"))) {
                                   Log(QStringLiteral("  on the way out: \"No\""));
                                   Click(no);
                               }
                           },
                           200});
    }

    // The repair programs' dialogs: the enabled button `button` of the shown
    // dialog `dialog`, the file picker ready for a path, a path typed into
    // the picker when it is (still) open, a queued press.
    static QAbstractButton *EnabledIn(const char *dialog, const char *button)
    {
        QWidget *window = ByName(QLatin1String(dialog));
        auto *target = window ? ByName<QAbstractButton>(QLatin1String(button), window) : nullptr;
        return target && target->isEnabled() ? target : nullptr;
    }
    static std::function<void()> Press(const char *dialog, const char *button)
    {
        return [dialog, button]() { Click(EnabledIn(dialog, button)); };
    }

    // The file picker answered with the path `*path` holds when it acts.
    void PushPickerStep(const QString &what, int wait, const QString *path)
    {
        m_steps.push_back({what, wait, &PickerReady, [path]() { TypeIntoPicker(*path); }, {}});
    }

    // Both repair programs' advance repair: the first run's notice
    // (`notice` logs it and closes it), "Advance Repair" on the row
    // (`advanceStep` names that step), the advice's "Next", the sample
    // chosen in the file picker, Repair with it, the sample run's notice.
    void PushSampleRepairSteps(int wait, const QString &advanceStep, const std::function<void(const QString &)> &notice)
    {
        const auto inside = &EnabledIn;
        m_steps.push_back({QStringLiteral("the first run's notice"), 2 * wait,
                           [inside]() { return inside("repairFinishDialog", "OkBtn") != nullptr; },
                           [notice]() { notice(QStringLiteral("first run")); }, {}});
        m_steps.push_back({advanceStep, wait,
                           []() { return !ByName(QStringLiteral("repairFinishDialog")) && Button(QStringLiteral("Advance Repair")); },
                           []() { Click(Button(QStringLiteral("Advance Repair"))); }, {}});
        m_steps.push_back({QStringLiteral("the advice's \"Next\""), wait,
                           [inside]() { return inside("AdvancedRepair", "NextBtn") != nullptr; },
                           Press("AdvancedRepair", "NextBtn"), {}});
        // The sample chosen, Repair with it.
        m_steps.push_back({QStringLiteral("the sample dialog's \"Browse\""), wait,
                           [inside]() { return inside("ReferenceFileDlg", "RefBrowse_Btn") != nullptr; },
                           Press("ReferenceFileDlg", "RefBrowse_Btn"), {}});
        PushPickerStep(QStringLiteral("the file picker, the sample"), wait, &m_sample);
        m_steps.push_back({QStringLiteral("the sample taken, \"Repair\""), wait,
                           [inside]() { return !Picker() && inside("ReferenceFileDlg", "RefRepairBtn") != nullptr; },
                           Press("ReferenceFileDlg", "RefRepairBtn"), TypeIfOpen(m_sample)});
        m_steps.push_back({QStringLiteral("the sample run's notice"), 2 * wait,
                           [inside]() { return inside("repairFinishDialog", "OkBtn") != nullptr; },
                           [notice]() { notice(QStringLiteral("sample run")); }, {}});
    }

    // "Save Repaired Files" (the button `button`) once the notice is gone.
    void PushSaveRepairedStep(int wait, const char *button)
    {
        m_steps.push_back({QStringLiteral("\"Save Repaired Files\""), wait,
                           [button]() {
                               auto *save = ByName<QAbstractButton>(QLatin1String(button));
                               return !ByName(QStringLiteral("repairFinishDialog")) && save && save->isEnabled();
                           },
                           [button]() { Click(ByName<QAbstractButton>(QLatin1String(button))); }, {}});
    }

    // The repair program's main window `window` closed once `lastDialog`
    // is gone, Yes to the exit question, then the program's end.
    void PushRepairExitSteps(int wait, const char *window, const char *lastDialog)
    {
        m_steps.push_back({QStringLiteral("the main window, to close"), wait,
                           [window, lastDialog]() {
                               return ByName(QLatin1String(window)) && !ByName(QLatin1String(lastDialog));
                           },
                           [window]() { ByName(QLatin1String(window))->close(); }, {}});
        m_steps.push_back({QStringLiteral("the exit question, \"Yes\""), wait,
                           []() { return EnabledIn("CloseDlg", "YesBtn") != nullptr; },
                           Press("CloseDlg", "YesBtn"), {}});
        m_steps.push_back({QStringLiteral("the program's end"), wait, []() { return false; }, {}, {}});
    }

    // The photo repair program's road.
    void BuildPhotoSteps()
    {
        const int wait = 90000;
        const auto inside = &EnabledIn;
        const auto typeIfOpen = &TypeIfOpen;
        const auto notice = [this, inside](const QString &what) {
            auto *dialog = ByName(QStringLiteral("repairFinishDialog"));
            auto *text = dialog ? dialog->findChild<QLabel *>(QStringLiteral("repairedLabl")) : nullptr;
            Log(QStringLiteral("%1: %2").arg(what, text ? text->text().simplified() : QString()));
            Click(inside("repairFinishDialog", "OkBtn"));
        };
        // 1. The damaged photo added.
        m_steps.push_back({QStringLiteral("the window's add-files button"), wait,
                           []() { return ByName<QAbstractButton>(QStringLiteral("AddFilesOverlayBtn")) != nullptr; },
                           []() { Click(ByName<QAbstractButton>(QStringLiteral("AddFilesOverlayBtn"))); }, {}});
        PushPickerStep(QStringLiteral("the file picker, the damaged photo"), wait, &m_photo);
        // 2. Repair: the row fails and offers "Advance Repair".
        m_steps.push_back({QStringLiteral("the photo listed, \"Repair\""), wait,
                           []() {
                               auto *list = ByName<QTreeWidget>(QStringLiteral("FileListTree"));
                               auto *repair = ByName<QAbstractButton>(QStringLiteral("StartRepairFilesBtnN"));
                               return !Picker() && list && list->topLevelItemCount() == 1 && repair
                                      && repair->isEnabled();
                           },
                           []() { Click(ByName<QAbstractButton>(QStringLiteral("StartRepairFilesBtnN"))); },
                           typeIfOpen(m_photo)});
        // 2-3. "Advance Repair", the sample chosen, Repair with it.
        PushSampleRepairSteps(wait, QStringLiteral("\"Advance Repair\" on the failed row"), notice);
        // 4. Save Repaired Files into the empty folder.
        PushSaveRepairedStep(wait, "SaveRepairBtn");
        PushPickerStep(QStringLiteral("the folder picker"), wait, &m_dest);
        m_steps.push_back({QStringLiteral("the saving-finished dialog"), wait,
                           [inside]() { return !Picker() && inside("SavingFinishDlg", "OkBtn") != nullptr; },
                           [this, inside]() {
                               QWidget *dialog = ByName(QStringLiteral("SavingFinishDlg"));
                               auto *text = dialog->findChild<QLabel *>(QStringLiteral("label_5"));
                               Log(QStringLiteral("message: ") + (text ? text->text() : QString()));
                               Click(inside("SavingFinishDlg", "OkBtn"));
                           },
                           typeIfOpen(m_dest)});
        // 5. The window closed, Yes to the question.
        PushRepairExitSteps(wait, "Q_Dialog", "SavingFinishDlg");
    }

    // The video repair program's road.
    void BuildVideoSteps()
    {
        const int wait = 90000;
        const auto inside = &EnabledIn;
        const auto typeIfOpen = &TypeIfOpen;
        // Notices and dialogs shown by exec(): the press comes from the
        // driver's queue, once the dialog's own loop runs.
        const auto press = &Press;
        // The repair page's list: the shown tree of 14 columns.
        const auto results = []() -> QTreeWidget * {
            for (QWidget *w : QApplication::allWidgets()) {
                auto *tree = qobject_cast<QTreeWidget *>(w);
                if (tree && tree->isVisible() && tree->columnCount() == 14) // behind the notice
                    return tree;
            }
            return nullptr;
        };
        const auto notice = [this, inside, results](const QString &what) {
            QTreeWidget *tree = results();
            const QString status = tree && tree->topLevelItemCount() > 0 ? tree->topLevelItem(0)->text(8) : QString();
            Log(QStringLiteral("%1: %2").arg(what, status));
            Click(inside("repairFinishDialog", "OkBtn"));
        };
        const auto addButton = []() -> QAbstractButton * {
            for (const char *name : {"AddFileBtn", "add_filebtn", "pushButton"}) {
                auto *button = ByName<QAbstractButton>(QLatin1String(name));
                if (button && button->isEnabled())
                    return button;
            }
            return nullptr;
        };
        // 1. The damaged video added.
        m_steps.push_back({QStringLiteral("the start page's add button"), wait,
                           [addButton]() { return addButton() != nullptr; },
                           [addButton]() { Click(addButton()); }, {}});
        PushPickerStep(QStringLiteral("the file picker, the damaged video"), wait, &m_photo);
        // 2. Repair: the video awaits an advance repair.
        m_steps.push_back({QStringLiteral("the video listed, \"Repair\""), wait,
                           []() {
                               auto *repair = ByName<QAbstractButton>(QStringLiteral("RepairBtn"));
                               return !Picker() && repair && repair->isEnabled();
                           },
                           []() { Click(ByName<QAbstractButton>(QStringLiteral("RepairBtn"))); },
                           typeIfOpen(m_photo)});
        // 2-3. "Advance Repair", the sample chosen, Repair with it.
        PushSampleRepairSteps(wait, QStringLiteral("\"Advance Repair\" on the row"), notice);
        // 4. Save Repaired Files into the empty folder.
        PushSaveRepairedStep(wait, "saveBtn");
        m_steps.push_back({QStringLiteral("the save dialog's custom location"), wait,
                           [inside]() { return inside("SaveDlg", "customLoc") != nullptr; },
                           press("SaveDlg", "customLoc"), {}});
        m_steps.push_back({QStringLiteral("the save dialog's \"Browse\""), wait,
                           [inside]() { return inside("SaveDlg", "LocBrowse_Btn") != nullptr; },
                           press("SaveDlg", "LocBrowse_Btn"), {}});
        PushPickerStep(QStringLiteral("the folder picker"), wait, &m_dest);
        m_steps.push_back({QStringLiteral("the folder taken, \"Save\""), wait,
                           [inside]() { return !Picker() && inside("SaveDlg", "Save") != nullptr; },
                           press("SaveDlg", "Save"), typeIfOpen(m_dest)});
        m_steps.push_back({QStringLiteral("the end message"), wait,
                           [inside]() { return inside("RefDialog", "OkBtn") != nullptr; },
                           [this, inside]() {
                               QWidget *dialog = ByName(QStringLiteral("RefDialog"));
                               auto *text = dialog->findChild<QLabel *>(QStringLiteral("label_2"));
                               Log(QStringLiteral("message: ") + (text ? text->text().simplified() : QString()));
                               Click(inside("RefDialog", "OkBtn"));
                           },
                           {}});
        // 5. The window closed, Yes to the question.
        PushRepairExitSteps(wait, "VideoRepairWin", "RefDialog");
    }

    QString m_photo;
    QString m_sample;
    QString m_vmImage;
    QString m_createdImage;
    bool m_lost = false;
    bool m_forensic = false;
    bool m_administrator = false;
    QString m_forensicImage;
    int m_forensicVolumes = 2;
    QStringList m_raidMembers;
    QString m_raidBlock;
    QString m_raidParity;
    QStringList m_raidDisks; // "Disk N" of each member as the build dialog lists it
    QString m_label;
    QString m_lostFs;
    QString m_dest;
    QString m_page;
    QString m_preview;
    bool m_movieWatched = false;
    bool m_movieEnded = false;
    QString m_movieLabel;
    QString m_scanFile;
    bool m_resume = false;
    QString m_password;
    QString m_recoveryPassword;
    bool m_exactLabel = false;
};

} // namespace

class RoadDriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "roaddriver.json")
public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key.compare(QLatin1String("roaddriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        if (!road::Env("SX_ROAD_CASE").isEmpty())
            return NewCaseRoad();
        return new RoadDriver;
    }
};

#include "RoadDriver.moc"
