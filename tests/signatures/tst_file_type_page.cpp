// The Add Raw File Formats page and its file-type tables: rows per section
// and edition from a signature list written field by field by
// tests/fixtures/make_header_cfg.py, the ticks that rebuild the active list
// and the signature tables, the refusal while a scan runs, ticks, size
// edits and removals kept in the user's signature list (read back with xxd,
// reloaded, damaged, and a refused save), the pictures of
// the rows, the tabs, themes and language change, and the effect of a tick
// on the FAT reader's signature scan of a volume whose deleted pictures
// were written by mcopy.
#include "core/GlobalApp.h"
#include "core/StartupChoices.h"
#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "model/FoundModel.h"
#include "signatures/editor/AddFileTypeWidget.h"
#include "signatures/editor/AddHeaderAdvancedWdgtNew.h"
#include "signatures/editor/AddHeaderAdvancedWdgt_NextNew.h"
#include "signatures/editor/ManuallyAddHeaderWdgtNew.h"
#include "signatures/editor/RawFileFormatsWdgt.h"
#include "signatures/editor/RemoveWidget.h"
#include "signatures/editor/SelectFileTypeWidget.h"
#include "tests/ui/main/MainTestSupport.h"
#include "tests/ui/main/ModalAnswer.h"
#include "ui/kit/EditSizeWidget.h"
#include "ui/kit/KitButtons.h"

#include "EditorTestSupport.h"
#include "FixtureRun.h"
#include "TestPaths.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <set>

namespace {

using Section = SelectFileTypeWidget::Section;

// One row as "name;extension;size;id;editor;remove;tick" (E/R for a cell
// widget, - for none; tick 1, 0 or - without a box).
QString RowSummary(const QTableWidget *table, int row)
{
    const QTableWidgetItem *name = table->item(row, 0);
    const QVariant tick = name->data(Qt::CheckStateRole);
    QStringList parts{name->text(), table->item(row, 1)->text(), table->item(row, 2)->text(),
                      table->item(row, 3)->text(),
                      qobject_cast<EditSizeWidget *>(table->cellWidget(row, 4)) ? QStringLiteral("E")
                                                                                : QStringLiteral("-"),
                      table->cellWidget(row, 5) ? QStringLiteral("R") : QStringLiteral("-"),
                      !tick.isValid() ? QStringLiteral("-")
                                      : QString::number(tick.toInt() == Qt::Checked ? 1 : 0)};
    return parts.join(QLatin1Char(';'));
}

QStringList TableSummary(const QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << RowSummary(table, row);
    return rows;
}

int RowOfId(const QTableWidget *table, int id)
{
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 3)->text().toInt() == id)
            return row;
    }
    return -1;
}

// A click on the check box of a row's name, where the table's delegate
// puts it.
void ClickTick(QTableWidget *table, int row)
{
    QTableWidgetItem *item = table->item(row, 0);
    table->scrollToItem(item);
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.rect = table->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    if (!item->icon().isNull())
        option.features |= QStyleOptionViewItem::HasDecoration;
    option.decorationSize = table->iconSize();
    option.icon = item->icon();
    option.text = item->text();
    option.checkState = item->checkState();
    option.font = table->font();
    const QRect box = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
}

bool ActiveHas(quint16 id, const QByteArray &signature)
{
    return std::any_of(gApp.ActiveHeaderList.begin(), gApp.ActiveHeaderList.end(), [&](const FileHeaderRecord &r) {
        return r.typeId == id && QByteArray(reinterpret_cast<const char *>(r.signature.data()), r.signatureLength)
                                     == signature;
    });
}

// The ids the signature tables give a sector that starts with `bytes`.
std::vector<quint16> Matches(const QByteArray &bytes)
{
    QByteArray sector(512, '\0');
    sector.replace(0, bytes.size(), bytes);
    std::vector<quint16> ids;
    gApp.MatchSignatureTables(reinterpret_cast<const quint8 *>(sector.constData()), sector.size(), ids);
    return ids;
}

bool Has(const std::vector<quint16> &ids, quint16 id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

QSet<QByteArray> HashesListed(const QString &path)
{
    QSet<QByteArray> hashes;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                hashes.insert(line.left(64));
        }
    }
    return hashes;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Sha256(const QString &path)
{
    return QCryptographicHash::hash(ReadAll(path), QCryptographicHash::Sha256).toHex();
}

// The records of a list file as "id name" (id from its little-endian word
// at 322, name up to its first NUL), read here byte by byte.
QStringList StoredTypes(const QString &path)
{
    const QByteArray bytes = ReadAll(path);
    QStringList types;
    for (int at = 0; at + 337 <= bytes.size(); at += 337) {
        const int id = quint8(bytes[at + 322]) | (quint8(bytes[at + 323]) << 8);
        types << QString::number(id) + QLatin1Char(' ') + QString::fromUtf8(bytes.mid(at + 16, 260).constData());
    }
    return types;
}

// The maximum size of the `index`th record of a list file as xxd shows its
// four big-endian bytes at 324; -1 when xxd fails.
qint64 StoredSize(const QString &path, int index)
{
    QProcess xxd;
    xxd.start(QStringLiteral("xxd"), {QStringLiteral("-s"), QString::number(index * 337 + 324), QStringLiteral("-l"),
                                      QStringLiteral("4"), QStringLiteral("-p"), path});
    xxd.closeWriteChannel();
    if (!xxd.waitForFinished(30000) || xxd.exitCode() != 0)
        return -1;
    bool ok = false;
    const qint64 value = QString::fromLatin1(xxd.readAllStandardOutput().trimmed()).toLongLong(&ok, 16);
    return ok ? value : -1;
}

EditSizeWidget *EditorOf(QTableWidget *table, int id)
{
    const int row = RowOfId(table, id);
    return row < 0 ? nullptr : qobject_cast<EditSizeWidget *>(table->cellWidget(row, 4));
}

const FileHeaderRecord *RecordOf(int id)
{
    for (const FileHeaderRecord &r : gApp.AllHeaderList) {
        if (r.typeId == id)
            return &r;
    }
    return nullptr;
}

// Arms an answer that keeps the text of the next message.
std::shared_ptr<bool> KeepNextMessage(QString &told)
{
    return AnswerNextModal([&told](QWidget *dialog) {
        if (auto *text = dialog->findChild<QTextEdit *>())
            told = text->toPlainText();
        dialog->close();
    });
}

} // namespace

class TestFileTypePage : public QObject
{
    Q_OBJECT

    MainWindowEnvironment *m_env = nullptr;
    QTemporaryDir m_dir;
    RawFileFormatsWdgt *m_page = nullptr;
    int m_scanImageMade = -1;
    decltype(GlobalApp::ReplaceUserHeaderList) m_replace = GlobalApp::ReplaceUserHeaderList;

    QString ListPath() const { return m_dir.filePath(QStringLiteral("editor_builtin.cfg")); }
    QString Fixture(const QString &name) const { return m_dir.filePath(name + QStringLiteral(".cfg")); }

    // The built-in list and the user's list `userList` (a fixture, copied
    // to the user's configuration folder) loaded for `product`, and a page
    // built on them.
    SelectFileTypeWidget *Build(quint8 product, const QString &userList = QStringLiteral("editor_user"))
    {
        gApp.Product = product;
        gApp.HeaderFilePath = ListPath();
        gApp.UserHeaderFilePath = UserHeaderListPath(product);
        QFile::remove(gApp.UserHeaderFilePath);
        if (!userList.isEmpty()) {
            QDir().mkpath(QFileInfo(gApp.UserHeaderFilePath).absolutePath());
            QFile::copy(Fixture(userList), gApp.UserHeaderFilePath);
        }
        gApp.LoadFileHeaderRecords();
        m_page = new RawFileFormatsWdgt;
        m_page->ShowSelectFileType();
        return m_page->SelectView;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        m_env = new MainWindowEnvironment;
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_header_cfg.py"), {m_dir.path()}, 60000, &error),
                 qPrintable(error));
    }

    void cleanupTestCase()
    {
        gApp.HeaderFilePath.clear();
        gApp.UserHeaderFilePath.clear();
        gApp.LoadFileHeaderRecordsFromBytes({});
        delete m_env;
    }

    void cleanup()
    {
        delete m_page;
        m_page = nullptr;
        ForgetEditorTestState(*m_env, m_replace);
    }

    // Rows, their order and cells per section and edition; the group boxes
    // after the fill.
    void fill_data()
    {
        QTest::addColumn<int>("product");
        QTest::addColumn<int>("section");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("groupState");
        QTest::newRow("data photo") << int(ProductDataRecovery) << int(Section::Photo)
                                    << QStringList{"Alpha Movie;AMV;Exact Size;47;-;-;1",
                                                   "Beta Sound;BSD;Exact Size;29;-;-;0",
                                                   "Mid Picture;MID;5120;20;E;-;1",
                                                   "My Format;MYF;2048;272;E;R;1",
                                                   "Same Name;SN2;Exact Size;22;-;-;1",
                                                   "Same Name;SN1;1024;21;E;-;1",
                                                   "Zeta Picture;ZPC;Exact Size;14;-;-;1"}
                                    << int(Qt::PartiallyChecked);
        QTest::newRow("data document") << int(ProductDataRecovery) << int(Section::Document)
                                       << QStringList{"Another Own;AOW;777;273;E;R;1",
                                                      "Office Letter;OFL;Exact Size;71;-;-;1"}
                                       << int(Qt::Checked);
        QTest::newRow("data archive") << int(ProductDataRecovery) << int(Section::Archive)
                                      << QStringList{"Packed Box;PBX;Exact Size;72;-;-;1"} << int(Qt::Checked);
        QTest::newRow("data application") << int(ProductDataRecovery) << int(Section::Application)
                                          << QStringList{"Tool Program;TLP;Exact Size;73;-;-;1"} << int(Qt::Checked);
        // A flag of 2: no box, counted unticked.
        QTest::newRow("data text") << int(ProductDataRecovery) << int(Section::Text)
                                   << QStringList{"Misc Thing;MSC;4096;271;-;-;1",
                                                  "Plain Notes;TXT;Exact Size;103;-;-;-"}
                                   << int(Qt::PartiallyChecked);
        QTest::newRow("photo photo") << int(ProductPhotoRecovery) << int(Section::Photo)
                                     << QStringList{"Mid Picture;MID;5120;20;E;-;1", "My Format;MYF;2048;272;E;R;1",
                                                    "Same Name;SN2;Exact Size;22;-;-;1",
                                                    "Same Name;SN1;1024;21;E;-;1",
                                                    "Zeta Picture;ZPC;Exact Size;14;-;-;1"}
                                     << int(Qt::Checked);
        QTest::newRow("photo audio") << int(ProductPhotoRecovery) << int(Section::Audio)
                                     << QStringList{"Beta Sound;BSD;Exact Size;29;-;-;0"} << int(Qt::Unchecked);
        QTest::newRow("photo video") << int(ProductPhotoRecovery) << int(Section::Video)
                                     << QStringList{"Alpha Movie;AMV;Exact Size;47;-;-;1"} << int(Qt::Checked);
    }

    void fill()
    {
        QFETCH(int, product);
        QFETCH(int, section);
        QFETCH(QStringList, rows);
        QFETCH(int, groupState);
        SelectFileTypeWidget *view = Build(quint8(product));
        const auto s = Section(section);
        QTableWidget *table = view->Table(s);
        QVERIFY(table);
        QCOMPARE(TableSummary(table), rows);
        QCOMPARE(int(view->GroupCheckBox(s)->checkState()), groupState);
        QCOMPARE(table->columnCount(), 6);
        QVERIFY(table->isColumnHidden(3));
        QVERIFY(table->horizontalHeader()->isHidden());
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Size(KB)"));
        // Only the edition's sections are there; Photo opens first.
        const std::vector<Section> shown = SelectFileTypeWidget::EditionSections();
        for (int other = 0; other < SelectFileTypeWidget::SectionCount; ++other) {
            const bool inEdition = std::find(shown.begin(), shown.end(), Section(other)) != shown.end();
            QCOMPARE(view->SectionFrame(Section(other))->isHidden(), !inEdition);
            QCOMPARE(view->Table(Section(other)) != nullptr, inEdition);
            if (inEdition)
                QCOMPARE(view->Table(Section(other))->isHidden(), other != Section::Photo);
        }
        QCOMPARE(view->SectionLabel(Section::Photo)->text(),
                 QString(9, QLatin1Char(' '))
                     + (product == ProductPhotoRecovery ? QStringLiteral("Photo formats")
                                                        : QStringLiteral("Photo, Audio & Video formats")));
        // The remove cell carries the row's group and id.
        for (int row = 0; row < table->rowCount(); ++row) {
            auto *remove = qobject_cast<RemoveWidget *>(table->cellWidget(row, 5));
            if (!remove)
                continue;
            QSignalSpy spy(remove, &RemoveWidget::OnRemoveClicked);
            disconnect(remove, &RemoveWidget::OnRemoveClicked, view, nullptr);
            remove->RemoveButton->click();
            QCOMPARE(spy.size(), 1);
            QCOMPARE(int(spy.at(0).at(1).value<unsigned short>()), table->item(row, 3)->text().toInt());
        }
    }

    // Group boxes: an empty table, a partial one, all ticked, all cleared;
    // the records follow and the active list is rebuilt each time.
    void groupChecks()
    {
        SelectFileTypeWidget *view = Build(ProductDataRecovery);
        auto &all = gApp.AllHeaderList;
        all.erase(std::remove_if(all.begin(), all.end(), [](const FileHeaderRecord &r) { return r.group == GroupArchive; }),
                  all.end());
        view->ReloadTables();
        QCheckBox *archive = view->GroupCheckBox(Section::Archive);
        QCOMPARE(view->Table(Section::Archive)->rowCount(), 0);
        QCOMPARE(archive->checkState(), Qt::Unchecked);
        // A load applies the ticks of the list.
        QVERIFY(!ActiveHas(29, "BSD1"));
        QTest::mouseClick(archive, Qt::LeftButton);
        QCOMPARE(archive->checkState(), Qt::Checked);
        QVERIFY(!ActiveHas(29, "BSD1"));

        QCheckBox *photo = view->GroupCheckBox(Section::Photo);
        QCOMPARE(photo->checkState(), Qt::PartiallyChecked);
        QTest::mouseClick(photo, Qt::LeftButton);
        QCOMPARE(photo->checkState(), Qt::Checked);
        QVERIFY(ActiveHas(29, "BSD1"));
        QVERIFY(std::all_of(all.begin(), all.end(), [](const FileHeaderRecord &r) {
            return SelectFileTypeWidget::SectionOfGroup(r.group) != Section::Photo || r.selected == 1;
        }));
        QTest::mouseClick(photo, Qt::LeftButton);
        QCOMPARE(photo->checkState(), Qt::Unchecked);
        for (const FileHeaderRecord &r : gApp.ActiveHeaderList)
            QVERIFY(SelectFileTypeWidget::SectionOfGroup(r.group) != Section::Photo);
        for (const QString &row : TableSummary(view->Table(Section::Photo)))
            QVERIFY2(row.endsWith(QLatin1String(";0")), qPrintable(row));
        QVERIFY(ActiveHas(71, "DOC1"));
    }

    // A row's tick: its extra signatures follow it out of and back into
    // the tables; the group box follows; a flag of 2 stays active without
    // its extra signature; the built-in list is never written.
    void rowChecks()
    {
        const QString before = m_dir.filePath(QStringLiteral("before.cfg"));
        QFile::remove(before);
        QVERIFY(QFile::copy(ListPath(), before));
        SelectFileTypeWidget *view = Build(ProductDataRecovery);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QTableWidget *photo = view->Table(Section::Photo);
        // A click beside the name only remembers the row; a click on the
        // name's text keeps its box.
        const int beta = RowOfId(photo, 29);
        QTest::mouseClick(photo->viewport(), Qt::LeftButton, {}, photo->visualItemRect(photo->item(beta, 1)).center());
        QCOMPARE(view->LastClickedId(Section::Photo), 29);
        QVERIFY(!ActiveHas(29, "BSD1"));
        const QRect name = photo->visualItemRect(photo->item(beta, 0));
        QTest::mouseClick(photo->viewport(), Qt::LeftButton, {}, QPoint(name.right() - 20, name.center().y()));
        QCOMPARE(photo->item(beta, 0)->checkState(), Qt::Unchecked);
        QVERIFY(!ActiveHas(29, "BSD1"));

        QVERIFY(Has(Matches("MIX2"), 20));
        const int row = RowOfId(photo, 20);
        QVERIFY(row >= 0);

        ClickTick(photo, row);
        QCOMPARE(photo->item(row, 0)->checkState(), Qt::Unchecked);
        QCOMPARE(view->LastClickedId(Section::Photo), 20);
        for (const char *signature : {"MID1", "MIX2", "MIX3"})
            QVERIFY2(!ActiveHas(20, signature), signature);
        QVERIFY(!Has(Matches("MIX2"), 20));
        QVERIFY(!Has(Matches("MID1"), 20));
        for (const FileHeaderRecord &r : gApp.AllHeaderList) {
            if (r.typeId == 20)
                QCOMPARE(int(r.selected), 0);
        }
        QCOMPARE(view->GroupCheckBox(Section::Photo)->checkState(), Qt::PartiallyChecked);
        // The flag of 2 keeps its row head active, not its extra signature.
        QVERIFY(Has(Matches("TXT1"), 103));
        QVERIFY(!Has(Matches("TXT2"), 103));

        ClickTick(photo, row);
        QCOMPARE(photo->item(row, 0)->checkState(), Qt::Checked);
        QVERIFY(Has(Matches("MIX2"), 20));
        QVERIFY(ActiveHas(20, "MIX3"));

        QProcess cmp;
        cmp.start(QStringLiteral("cmp"), {before, ListPath()});
        QVERIFY(cmp.waitForFinished(30000));
        QVERIFY2(cmp.exitStatus() == QProcess::NormalExit && cmp.exitCode() == 0, cmp.readAllStandardOutput().constData());
    }

    // While a scan runs no click changes a record, the tables or the
    // user's list: a box is put back, a size or a removal is not applied,
    // and the user is told why.
    void refusedWhileScanning()
    {
        SelectFileTypeWidget *view = Build(ProductDataRecovery);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QTableWidget *photo = view->Table(Section::Photo);
        const int row = RowOfId(photo, 20);
        const size_t activeBefore = gApp.ActiveHeaderList.size();
        const FileHeaderRecord *firstBefore = &gApp.ActiveHeaderList.front();
        gApp.ScanRunning = 1;

        const QByteArray userBefore = ReadAll(gApp.UserHeaderFilePath);
        const QStringList rowsBefore = TableSummary(photo);
        for (int attempt = 0; attempt < 4; ++attempt) {
            QString told;
            const auto answered = KeepNextMessage(told);
            if (attempt == 0) {
                ClickTick(photo, row);
            } else if (attempt == 1) {
                QTest::mouseClick(view->GroupCheckBox(Section::Photo), Qt::LeftButton);
            } else if (attempt == 2) {
                qobject_cast<RemoveWidget *>(photo->cellWidget(RowOfId(photo, 272), 5))->RemoveButton->click();
            } else {
                EditSizeWidget *editor = EditorOf(photo, 272);
                editor->m_pEditButton->click();
                editor->m_pSizeEdit->setText(QStringLiteral("100"));
                editor->m_pApplyButton->click();
            }
            QVERIFY(*answered);
            QCOMPARE(TableSummary(photo), rowsBefore);
            QCOMPARE(ReadAll(gApp.UserHeaderFilePath), userBefore);
            QCOMPARE(RecordOf(272)->maxSizeKiB, 2048u);
            QVERIFY2(told.contains(QLatin1String("File types cannot be changed while a scan is running.")),
                     qPrintable(told));
            QCOMPARE(photo->item(row, 0)->checkState(), Qt::Checked);
            QCOMPARE(view->GroupCheckBox(Section::Photo)->checkState(), Qt::PartiallyChecked);
            QCOMPARE(gApp.ActiveHeaderList.size(), activeBefore);
            QCOMPARE(&gApp.ActiveHeaderList.front(), firstBefore);
            QVERIFY(Has(Matches("MIX2"), 20));
            for (const FileHeaderRecord &r : gApp.AllHeaderList) {
                if (r.typeId == 29)
                    QCOMPARE(int(r.selected), 0);
                if (r.typeId == 20)
                    QCOMPARE(int(r.selected), 1);
            }
        }
        QVERIFY(!view->RebuildActiveHeaderList());
    }


    // A size typed into a row's editor: opening it folds the editor open
    // before; a refused size is told and changes nothing; a stored one is
    // in the row, in every record of the type, in the user's list (read by
    // xxd) and after a reload. Cancel keeps the record. The built-in list
    // is never written.
    void sizeEdits_data()
    {
        QTest::addColumn<int>("typeId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("unit"); // 0 KB, 1 MB
        QTest::addColumn<qint64>("stored"); // -1: refused
        QTest::newRow("2048 MB") << 272 << "2048" << 1 << qint64(2097152);
        QTest::newRow("2049 MB") << 272 << "2049" << 1 << qint64(-1);
        QTest::newRow("2097152 KB") << 272 << "2097152" << 0 << qint64(2097152);
        QTest::newRow("2097153 KB") << 272 << "2097153" << 0 << qint64(-1);
        QTest::newRow("0") << 272 << "0" << 0 << qint64(-1);
        QTest::newRow("negative") << 272 << "-5" << 0 << qint64(-1);
        QTest::newRow("empty") << 272 << "" << 1 << qint64(-1);
        // 4194305 × 1024 is 1024 in 32 bits.
        QTest::newRow("4194305 MB") << 272 << "4194305" << 1 << qint64(-1);
        QTest::newRow("built-in type with extra signatures") << 20 << "300" << 0 << qint64(300);
    }

    void sizeEdits()
    {
        QFETCH(int, typeId);
        QFETCH(QString, text);
        QFETCH(int, unit);
        QFETCH(qint64, stored);
        const QByteArray builtIn = Sha256(ListPath());
        SelectFileTypeWidget *view = Build(ProductDataRecovery);
        const QByteArray userBefore = ReadAll(gApp.UserHeaderFilePath);
        QTableWidget *photo = view->Table(Section::Photo);
        const int row = RowOfId(photo, typeId);
        EditSizeWidget *editor = EditorOf(photo, typeId);
        EditSizeWidget *other = EditorOf(photo, typeId == 272 ? 21 : 272);
        QVERIFY(editor && other);
        const quint32 before = RecordOf(typeId)->maxSizeKiB;
        // The folded widths (the header keeps a column at least its
        // smallest section wide).
        const int nameWidth = photo->columnWidth(0);
        const int editWidth = photo->columnWidth(4);
        QCOMPARE(nameWidth, int(454 * gApp.UiScale));

        other->m_pEditButton->click();
        QVERIFY(!other->m_pSizeEdit->isHidden());
        editor->m_pEditButton->click();
        QVERIFY(other->m_pSizeEdit->isHidden() && !other->m_pEditButton->isHidden());
        QVERIFY(!editor->m_pSizeEdit->isHidden() && editor->m_pEditButton->isHidden());
        QCOMPARE(photo->columnWidth(0), int(330 * gApp.UiScale));
        QCOMPARE(photo->columnWidth(4), int(178 * gApp.UiScale));
        QCOMPARE(editor->m_pSizeEdit->text(), QString::number(before));
        QCOMPARE(editor->m_pUnitBox->currentIndex(), 0);

        editor->m_pSizeEdit->setText(text);
        editor->m_pUnitBox->setCurrentIndex(unit);
        QString told;
        const auto answered = KeepNextMessage(told);
        editor->m_pApplyButton->click();
        QVERIFY(editor->m_pSizeEdit->isHidden() && !editor->m_pEditButton->isHidden());
        QCOMPARE(photo->columnWidth(0), nameWidth);
        QCOMPARE(photo->columnWidth(4), editWidth);
        QCOMPARE(*answered, stored < 0);
        const quint32 expected = stored < 0 ? before : quint32(stored);
        QCOMPARE(photo->item(row, 2)->text(), QString::number(expected));
        for (const FileHeaderRecord &r : gApp.AllHeaderList) {
            if (r.typeId == typeId)
                QCOMPARE(r.maxSizeKiB, expected);
        }
        if (stored < 0) {
            QVERIFY2(told.contains(QLatin1String("Please enter file size between 1 KB and 2048 MB")), qPrintable(told));
            QCOMPARE(ReadAll(gApp.UserHeaderFilePath), userBefore);
        } else {
            const QStringList types = StoredTypes(gApp.UserHeaderFilePath);
            const int index = int(std::find_if(types.begin(), types.end(), [&](const QString &t) {
                                      return t.startsWith(QString::number(typeId) + QLatin1Char(' '));
                                  }) - types.begin());
            QVERIFY2(index < types.size(), qPrintable(types.join(',')));
            QCOMPARE(StoredSize(gApp.UserHeaderFilePath, index), stored);
            gApp.LoadFileHeaderRecords();
            for (const FileHeaderRecord &r : gApp.AllHeaderList) {
                if (r.typeId == typeId)
                    QCOMPARE(r.maxSizeKiB, expected);
            }
        }

        // Cancel: folded, the record as it was; opened again, the stored
        // value in KB.
        editor->m_pEditButton->click();
        editor->m_pSizeEdit->setText(QStringLiteral("999"));
        editor->m_pUnitBox->setCurrentIndex(1);
        editor->m_pCancelButton->click();
        QVERIFY(editor->m_pSizeEdit->isHidden());
        QCOMPARE(RecordOf(typeId)->maxSizeKiB, expected);
        editor->m_pEditButton->click();
        QCOMPARE(editor->m_pSizeEdit->text(), QString::number(expected));
        QCOMPARE(editor->m_pUnitBox->currentText(), QStringLiteral("KB"));
        QCOMPARE(Sha256(ListPath()), builtIn);
    }

    // Removing a user type with two after it: their ids drop by one in the
    // file, in memory and in every table, their cells carry the new ids, and
    // a later edit acts on the type its row shows; removing the last type
    // renumbers nothing.
    void removal()
    {
        const QByteArray builtIn = Sha256(ListPath());
        SelectFileTypeWidget *view = Build(ProductDataRecovery, QStringLiteral("editor_user_four"));
        QTableWidget *photo = view->Table(Section::Photo);
        QTableWidget *document = view->Table(Section::Document);
        QTableWidget *text = view->Table(Section::Text);
        const auto removeOf = [](QTableWidget *table, int id) {
            const int row = RowOfId(table, id);
            return row < 0 ? nullptr : qobject_cast<RemoveWidget *>(table->cellWidget(row, 5));
        };
        // The ids a row's cells carry, as their signals say.
        const auto cellIds = [&](QTableWidget *table, int id) {
            RemoveWidget *remove = removeOf(table, id);
            EditSizeWidget *editor = EditorOf(table, id);
            if (!remove || !editor)
                return QList<int>{};
            QSignalSpy edited(editor, QOverload<char, unsigned short>::of(&EditSizeWidget::OnItemClicked));
            editor->m_pEditButton->click();
            view->CloseSizeEditors();
            QSignalSpy removed(remove, &RemoveWidget::OnRemoveClicked);
            disconnect(remove, &RemoveWidget::OnRemoveClicked, view, nullptr);
            remove->RemoveButton->click();
            connect(remove, &RemoveWidget::OnRemoveClicked, view, &SelectFileTypeWidget::RemoveClicked);
            return QList<int>{int(edited.at(0).at(1).value<unsigned short>()),
                              int(removed.at(0).at(1).value<unsigned short>())};
        };
        QVERIFY(removeOf(photo, 272));
        removeOf(photo, 272)->RemoveButton->click();
        QCOMPARE(TableSummary(photo).filter(QStringLiteral("Own")),
                 QStringList{"Third Own;TOW;300;273;E;R;1"});
        QVERIFY(TableSummary(photo).filter(QStringLiteral("My Format")).isEmpty());
        QCOMPARE(TableSummary(document).filter(QStringLiteral("Own")), QStringList{"Another Own;AOW;777;272;E;R;1"});
        QCOMPARE(TableSummary(text).filter(QStringLiteral("Own")), QStringList{"Fourth Own;FOW;400;274;E;R;1"});
        QCOMPARE(StoredTypes(gApp.UserHeaderFilePath),
                 (QStringList{"272 Another Own", "273 Third Own", "274 Fourth Own"}));
        QCOMPARE(RecordOf(273)->name, QByteArray("Third Own"));
        QCOMPARE(cellIds(photo, 273), (QList<int>{273, 273}));
        QCOMPARE(cellIds(document, 272), (QList<int>{272, 272}));
        QCOMPARE(cellIds(text, 274), (QList<int>{274, 274}));
        QVERIFY(Has(Matches("USR3"), 273));
        QVERIFY(!Has(Matches("USR1"), 272));

        EditSizeWidget *third = EditorOf(photo, 273);
        third->m_pEditButton->click();
        third->m_pSizeEdit->setText(QStringLiteral("555"));
        third->m_pApplyButton->click();
        QCOMPARE(RecordOf(273)->name, QByteArray("Third Own"));
        QCOMPARE(RecordOf(273)->maxSizeKiB, 555u);
        QCOMPARE(RecordOf(272)->maxSizeKiB, 777u);
        QCOMPARE(StoredSize(gApp.UserHeaderFilePath, 1), qint64(555));

        removeOf(text, 274)->RemoveButton->click();
        QCOMPARE(RowOfId(text, 274), -1);
        QCOMPARE(StoredTypes(gApp.UserHeaderFilePath), (QStringList{"272 Another Own", "273 Third Own"}));
        QCOMPARE(TableSummary(photo).filter(QStringLiteral("Own")), QStringList{"Third Own;TOW;555;273;E;R;1"});
        QCOMPARE(Sha256(ListPath()), builtIn);
    }

    // A restart: ticks, sizes and user types come back from the two lists,
    // and an untick saved with them keeps its type out of the tables right
    // after the load, with no page built.
    void reloadKeepsTheUsersChoices()
    {
        const QString config = m_dir.filePath(QStringLiteral("config/Vorlith/"));
        QCOMPARE(UserHeaderListPath(ProductDataRecovery), config + QStringLiteral("DiroRavoreroZuzi.HeaderFile64.cfg"));
        QCOMPARE(UserHeaderListPath(ProductPhotoRecovery), config + QStringLiteral("PhotoZozozudiInfo.HeaderFile64.cfg"));
        SelectFileTypeWidget *view = Build(ProductDataRecovery);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QTableWidget *photo = view->Table(Section::Photo);
        ClickTick(photo, RowOfId(photo, 21));
        ClickTick(photo, RowOfId(photo, 29));
        ClickTick(photo, RowOfId(photo, 22));
        // A tick is saved at once; a type ticked as the built-in list has
        // it is left out of the user's list again.
        QCOMPARE(StoredTypes(gApp.UserHeaderFilePath),
                 (QStringList{"29 Beta Sound", "21 Same Name", "22 Same Name", "272 My Format", "273 Another Own"}));
        ClickTick(photo, RowOfId(photo, 22));
        EditSizeWidget *editor = EditorOf(photo, 272);
        editor->m_pEditButton->click();
        editor->m_pSizeEdit->setText(QStringLiteral("100"));
        editor->m_pApplyButton->click();
        QCOMPARE(StoredTypes(gApp.UserHeaderFilePath),
                 (QStringList{"29 Beta Sound", "21 Same Name", "272 My Format", "273 Another Own"}));
        delete m_page;
        m_page = nullptr;

        gApp.LoadFileHeaderRecordsFromBytes({});
        gApp.LoadFileHeaderRecords();
        QVERIFY(!Has(Matches("SAM1"), 21));
        QVERIFY(Has(Matches("SAM2"), 22));
        QVERIFY(Has(Matches("BSD1"), 29));
        QVERIFY(Has(Matches("USR1"), 272));
        QVERIFY(Has(Matches("USR2"), 273));
        QCOMPARE(RecordOf(272)->maxSizeKiB, 100u);
        m_page = new RawFileFormatsWdgt;
        photo = m_page->SelectView->Table(Section::Photo);
        QCOMPARE(RowSummary(photo, RowOfId(photo, 21)), QStringLiteral("Same Name;SN1;1024;21;E;-;0"));
        QCOMPARE(RowSummary(photo, RowOfId(photo, 29)), QStringLiteral("Beta Sound;BSD;Exact Size;29;-;-;1"));
        QCOMPARE(RowSummary(photo, RowOfId(photo, 272)), QStringLiteral("My Format;MYF;100;272;E;R;1"));
    }

    // A save whose rename is refused (a size, a tick, a group box, a
    // removal): the user is told, and the lists in memory, the rows and
    // both files stay as they were; no temporary file is left.
    void refusedSave()
    {
        const QByteArray builtIn = Sha256(ListPath());
        SelectFileTypeWidget *view = Build(ProductDataRecovery);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        const QByteArray userBefore = ReadAll(gApp.UserHeaderFilePath);
        const QStringList folderBefore = QDir(QFileInfo(gApp.UserHeaderFilePath).absolutePath()).entryList(QDir::Files);
        GlobalApp::ReplaceUserHeaderList = [](const QString &, const QString &) { return false; };
        QTableWidget *photo = view->Table(Section::Photo);
        const QStringList rowsBefore = TableSummary(photo);
        const size_t activeBefore = gApp.ActiveHeaderList.size();

        for (int attempt = 0; attempt < 4; ++attempt) {
            QString told;
            const auto answered = KeepNextMessage(told);
            if (attempt == 0) {
                EditSizeWidget *editor = EditorOf(photo, 272);
                editor->m_pEditButton->click();
                editor->m_pSizeEdit->setText(QStringLiteral("100"));
                editor->m_pApplyButton->click();
            } else if (attempt == 1) {
                ClickTick(photo, RowOfId(photo, 272));
            } else if (attempt == 2) {
                QTest::mouseClick(view->GroupCheckBox(Section::Photo), Qt::LeftButton);
            } else {
                qobject_cast<RemoveWidget *>(photo->cellWidget(RowOfId(photo, 272), 5))->RemoveButton->click();
            }
            QVERIFY(*answered);
            QVERIFY2(told.contains(QLatin1String("The file-type list could not be saved.")), qPrintable(told));
            QCOMPARE(TableSummary(photo), rowsBefore);
            QCOMPARE(view->GroupCheckBox(Section::Photo)->checkState(), Qt::PartiallyChecked);
            QCOMPARE(RecordOf(272)->maxSizeKiB, 2048u);
            QCOMPARE(int(RecordOf(272)->selected), 1);
            QCOMPARE(gApp.ActiveHeaderList.size(), activeBefore);
            QCOMPARE(ReadAll(gApp.UserHeaderFilePath), userBefore);
            QCOMPARE(QDir(QFileInfo(gApp.UserHeaderFilePath).absolutePath()).entryList(QDir::Files), folderBefore);
        }
        QCOMPARE(Sha256(ListPath()), builtIn);
    }

    // A damaged user's list, cut by head -c: its whole valid records load;
    // an own type with a built-in id, values for a type the built-in list
    // lacks and a record of unknown kind are left out.
    void damagedUserList_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QList<int>>("userTypes");
        QTest::addColumn<bool>("valuesApplied"); // type 20 unticked, 9999 KB
        QTest::addColumn<int>("cutBytes");       // after the last whole record
        QTest::addColumn<int>("refused");        // records the loader leaves out (BAD1, NSH1, ODD1)
        QTest::newRow("whole") << 6 * 337 << QList<int>{272, 273} << true << 0 << 3;
        QTest::newRow("last record cut") << 6 * 337 - 1 << QList<int>{272} << true << 336 << 3;
        QTest::newRow("inside the user's values") << 2 * 337 + 200 << QList<int>{272} << false << 200 << 1;
        QTest::newRow("shorter than a record") << 100 << QList<int>{} << false << 100 << 0;
        QTest::newRow("empty") << 0 << QList<int>{} << false << 0 << 0;
    }

    void damagedUserList()
    {
        QFETCH(int, bytes);
        QFETCH(QList<int>, userTypes);
        QFETCH(bool, valuesApplied);
        QFETCH(int, cutBytes);
        QFETCH(int, refused);
        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = ListPath();
        gApp.UserHeaderFilePath = m_dir.filePath(QStringLiteral("cut.cfg"));
        QProcess head;
        head.setStandardOutputFile(gApp.UserHeaderFilePath);
        head.start(QStringLiteral("head"), {QStringLiteral("-c"), QString::number(bytes), Fixture(QStringLiteral("editor_user_mixed"))});
        head.closeWriteChannel();
        QVERIFY(head.waitForFinished(30000) && head.exitCode() == 0);
        QCOMPARE(QFileInfo(gApp.UserHeaderFilePath).size(), qint64(bytes));

        // What the loader logs about the list it cuts down.
        if (cutBytes > 0) {
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("the user's signature list: %1 byte(s) after "
                                                                         "the last whole record ignored")
                                                              .arg(cutBytes)));
        }
        if (refused > 0) {
            QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("the user's signature list: %1 record(s) ignored: "
                                                                         "not a type of the built-in list, a built-in id "
                                                                         "for an own type, or an id already in use")
                                                              .arg(refused)));
        }
        gApp.LoadFileHeaderRecords();
        QList<int> users;
        for (const FileHeaderRecord &r : gApp.AllHeaderList) {
            if (r.builtIn == 0)
                users << r.typeId;
        }
        QCOMPARE(users, userTypes);
        QCOMPARE(int(gApp.AllHeaderList.size()), 14 + userTypes.size());
        QCOMPARE(RecordOf(20)->maxSizeKiB, valuesApplied ? 9999u : 5120u);
        QCOMPARE(Has(Matches("MIX2"), 20), !valuesApplied);
        for (const char *left : {"BAD1", "NSH1", "ODD1"})
            QVERIFY2(Matches(left).empty(), left);
        QCOMPARE(Has(Matches("USR2"), 273), userTypes.contains(273));
        // A page on that list builds.
        m_page = new RawFileFormatsWdgt;
        QCOMPARE(RowOfId(m_page->SelectView->Table(Section::Photo), 272) >= 0, userTypes.contains(272));
    }

    // Sections: at most one open; a new type's group opens its section; a
    // language change refills the tables and opens Photo.
    void sectionsAndLanguage()
    {
        SelectFileTypeWidget *view = Build(ProductDataRecovery);
        const int closed = SelectFileTypeWidget::ContentHeight - SelectFileTypeWidget::TableHeight;
        view->ExpandButton(Section::Text)->click();
        QVERIFY(!view->Table(Section::Text)->isHidden());
        QVERIFY(view->Table(Section::Photo)->isHidden());
        QCOMPARE(SelectFileTypeWidget::ContentHeight, closed + SelectFileTypeWidget::TableHeight);
        view->ExpandButton(Section::Text)->click();
        QCOMPARE(SelectFileTypeWidget::ContentHeight, closed);

        view->ShowGroup(GroupArchive);
        QVERIFY(!view->Table(Section::Archive)->isHidden());
        QVERIFY(view->ExpandButton(Section::Archive)->isChecked());
        QVERIFY(!view->ExpandButton(Section::Photo)->isChecked());
        view->ShowGroup(GroupVideo);
        QVERIFY(!view->Table(Section::Photo)->isHidden());
        QVERIFY(view->Table(Section::Archive)->isHidden());

        view->ExpandButton(Section::Document)->click();
        gApp.AllHeaderList.front().name = "Zeta Renamed";
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(view, &change);
        QVERIFY(!view->Table(Section::Photo)->isHidden());
        QVERIFY(view->Table(Section::Document)->isHidden());
        QCOMPARE(view->Table(Section::Photo)->item(6, 0)->text(), QStringLiteral("Zeta Renamed"));
        QCOMPARE(view->SectionLabel(Section::Text)->text(), QString(9, QLatin1Char(' ')) + "Text & other formats");
    }

    // The row pictures by id, at 48 × scale, all drawn by the build.
    void icons_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("edge");
        QTest::newRow("14") << 14 << 1.0f << ":/images/Format/Jpg.png" << 48;
        QTest::newRow("130") << 130 << 1.0f << ":/images/Format/img_AppleMail.png" << 48;
        QTest::newRow("149") << 149 << 1.0f << ":/images/Format/img_AppleMail.png" << 48;
        QTest::newRow("150") << 150 << 1.0f << ":/images/Format/img_DNG.png" << 48;
        QTest::newRow("270") << 270 << 1.0f << ":/images/Format/img_CR3.png" << 48;
        QTest::newRow("271") << 271 << 1.0f << ":/images/Resources/img_File.png" << 48;
        QTest::newRow("272") << 272 << 1.0f << ":/images/Resources/img_File.png" << 48;
        QTest::newRow("65535") << 65535 << 1.0f << ":/images/Resources/img_File.png" << 48;
        QTest::newRow("14 at 1.25") << 14 << 1.25f << ":/images/Format/Jpg.png" << 60;
        QTest::newRow("14 at 1.5") << 14 << 1.5f << ":/images/Format/Jpg.png" << 72;
    }

    void icons()
    {
        QFETCH(int, id);
        QFETCH(float, scale);
        QFETCH(QString, path);
        QFETCH(int, edge);
        gApp.UiScale = scale;
        QCOMPARE(SelectFileTypeWidget::FormatIconPath(quint16(id)), path);
        const QIcon icon = SelectFileTypeWidget::GetFormatIcon(quint16(id));
        QCOMPARE(icon.availableSizes(QIcon::Normal, QIcon::On), QList<QSize>{QSize(edge, edge)});
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
    }

    // Every picture of the map is drawn; the table sheet follows the scale
    // and Qt takes it in every theme (the fault guard fails a sheet Qt
    // cannot parse).
    void picturesAndSheets()
    {
        for (int id = 0; id <= 271; ++id)
            QVERIFY2(!QImage(SelectFileTypeWidget::FormatIconPath(quint16(id))).isNull(), qPrintable(QString::number(id)));
        gApp.UiScale = 1.25f;
        gApp.Theme = ThemeVibrant;
        const QString sheet = SelectFileTypeWidget::TableStyleSheet();
        QVERIFY2(sheet.contains(QLatin1String("QTableView::indicator { width: 15px; height:15px;}")), qPrintable(sheet));
        QVERIFY(sheet.contains(QLatin1String("spacing: 25px;")));
        gApp.Theme = ThemeNone;
        QVERIFY(SelectFileTypeWidget::TableStyleSheet().isEmpty());
        QVERIFY(RawFileFormatsWdgt::SelectTabStyle(ThemeNone).isEmpty());
        gApp.UiScale = 1.0f;
        for (quint8 theme : {ThemeLight, ThemeDark, ThemeVibrant}) {
            gApp.Theme = theme;
            SelectFileTypeWidget *view = Build(ProductDataRecovery);
            m_page->resize(1050, 553);
            m_page->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_page));
            m_page->grab();
            QVERIFY(!view->GroupCheckBox(Section::Photo)->styleSheet().isEmpty());
            delete m_page;
            m_page = nullptr;
        }
    }

    // Tab widths per language and the frame of the tabs at the scale; the
    // widths of the Add File Type view's two radio buttons and its size.
    void tabWidths_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<float>("scale");
        QTest::addColumn<int>("selectWidth");
        QTest::addColumn<int>("addWidth");
        QTest::addColumn<int>("sampleWidth");
        QTest::addColumn<int>("manualWidth");
        QTest::newRow("FR") << int(LanguageFR) << 1.0f << 200 << 139 << 370 << 300;
        QTest::newRow("DU") << int(LanguageDU) << 1.0f << 180 << 180 << 450 << 250;
        QTest::newRow("EN") << int(LanguageEN) << 1.0f << 139 << 139 << 235 << 190;
        QTest::newRow("IT at 1.5") << int(LanguageIT) << 1.5f << 270 << 225 << 540 << 435;
        QTest::newRow("KO") << int(LanguageKO) << 1.0f << 139 << 139 << 230 << 190;
    }

    void tabWidths()
    {
        QFETCH(int, language);
        QFETCH(float, scale);
        QFETCH(int, selectWidth);
        QFETCH(int, addWidth);
        gApp.UiScale = scale;
        Build(ProductDataRecovery);
        SetLanguageFlags(LanguageEN);
        m_page->ApplyLanguageGeometry();
        SetLanguageFlags(language);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_page, &change);
        QCOMPARE(m_page->SelectFileTypeButton->width(), selectWidth);
        QCOMPARE(m_page->AddFileTypeButton->width(), addWidth);
        QCOMPARE(m_page->ButtonFrame->height(), int(28 * scale));
        QFETCH(int, sampleWidth);
        QFETCH(int, manualWidth);
        QCOMPARE(m_page->AddView->DonotKnowRadioButton->width(), sampleWidth);
        QCOMPARE(m_page->AddView->KnowRadioButton->width(), manualWidth);
        QCOMPARE(m_page->AddView->size(), QSize(int(730 * scale), int(520 * scale)));
    }

    // Exactly one view; a click on the shown tab runs its switch again; a
    // right press raises the floating windows and switches nothing.
    void tabs()
    {
        Build(ProductDataRecovery);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QWidget panel;
        panel.resize(40, 40);
        panel.show();
        gApp.TopWindowList = {{&panel, QPoint(0, 0)}};
        RaiseCounter raises;
        panel.installEventFilter(&raises);
        const auto shows = [this](bool select) {
            return m_page->SelectFileTypeButton->isChecked() == select && m_page->AddFileTypeButton->isChecked() != select
                   && m_page->FileFormatFrame->isHidden() != select && m_page->AddFileTypeFrame->isHidden() == select;
        };
        QVERIFY(shows(true));
        QTest::mouseClick(m_page->SelectFileTypeButton, Qt::LeftButton);
        QVERIFY(shows(true));

        QTest::mouseClick(m_page->AddFileTypeButton, Qt::RightButton);
        QVERIFY(shows(true));
        QVERIFY(raises.count > 0);

        QTest::mouseClick(m_page->AddFileTypeButton, Qt::LeftButton);
        QVERIFY(shows(false));
        QVERIFY(m_page->AddView->DonotKnowRadioButton->isChecked());
        QTest::mouseClick(m_page->AddFileTypeButton, Qt::LeftButton);
        QVERIFY(shows(false));

        // An open size editor folds when the page shows the tables again.
        auto *editor = qobject_cast<EditSizeWidget *>(
            m_page->SelectView->Table(Section::Photo)->cellWidget(RowOfId(m_page->SelectView->Table(Section::Photo), 20), 4));
        QVERIFY(editor);
        editor->m_pSizeEdit->show();
        m_page->ShowSelectFileType();
        QVERIFY(shows(true));
        QVERIFY(editor->m_pSizeEdit->isHidden());
        QVERIFY(!editor->m_pEditButton->isHidden());
    }

    // The page inside the main window in the three themes, after the
    // window's theme change; pictures for a person to look at.
    void inMainWindow_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(ThemeLight);
        QTest::newRow("dark") << int(ThemeDark);
        QTest::newRow("vibrant") << int(ThemeVibrant);
    }

    void inMainWindow()
    {
        QFETCH(int, theme);
        gApp.HeaderFilePath = ListPath();
        gApp.UserHeaderFilePath.clear();
        gApp.LoadFileHeaderRecords();
        // Built in another theme, then switched by the window.
        gApp.Theme = theme == ThemeLight ? ThemeDark : ThemeLight;
        auto *window = new MainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        RawFileFormatsWdgt *page = window->RawFileFormatsPage;
        // Left on the Add view, the page comes back on the tables.
        page->OnAddFileTypeClicked();
        window->ShowRawFileFormatsPage();
        QTRY_VERIFY(page->isVisible() && page->pos() == QPoint(0, 0));
        QVERIFY(page->SelectFileTypeButton->isChecked());
        gApp.Theme = quint8(theme);
        window->ApplyTheme();
        QCOMPARE(page->SelectView->Table(Section::Photo)->styleSheet(), SelectFileTypeWidget::TableStyleSheet());
        QCOMPARE(page->SelectFileTypeButton->styleSheet(), RawFileFormatsWdgt::SelectTabStyle(quint8(theme)));
        QVERIFY(page->SelectView->GroupCheckBox(Section::Photo)->styleSheet().contains(
            theme == ThemeVibrant ? QLatin1String("/Rainbow/") : theme == ThemeDark ? QLatin1String("/Dark/") : QLatin1String("/Light/")));
        const QColor labelText = page->SelectView->SectionLabel(Section::Photo)->palette().color(QPalette::WindowText);
        QCOMPARE(labelText, theme == ThemeLight ? QColor(Qt::black) : QColor(Qt::white));
        KeepPicture(window->grab().toImage(), QStringLiteral("raw_file_formats_%1").arg(QTest::currentDataTag()));
        // The window's theme change reaches the Add File Type view and both
        // ways of adding a type.
        AddFileTypeWidget *add = page->AddView;
        QCOMPARE(add->KnowRadioButton->styleSheet(), AddFileTypeWidget::RadioButtonStyle());
        const QString border = theme == ThemeLight ? QStringLiteral("#444444")
                               : theme == ThemeDark ? QStringLiteral("#6E6E6E") : QStringLiteral("#91818D");
        QVERIFY(add->ManualForm->HeaderLineEdit->styleSheet().contains(border));
        QVERIFY(add->ManualForm->GroupComboBox->styleSheet().contains(border));
        QVERIFY(add->SampleFiles->NextStep->lineEdit->styleSheet().contains(border));
        QVERIFY(add->SampleFiles->NextStep->comboBox->styleSheet().contains(border));
        QCOMPARE(add->SampleFiles->ResetButton->styleSheet().contains(QLatin1String("img_Reset.png")), theme == ThemeLight);
        page->OnAddFileTypeClicked();
        QTRY_VERIFY(add->isVisible());
        QCoreApplication::processEvents();
        KeepPicture(window->grab().toImage(), QStringLiteral("raw_file_formats_add_%1").arg(QTest::currentDataTag()));
        MainWindowEnvironment::Forget(window);
    }

    // The FAT reader's signature scan of a volume with two deleted JPEG and
    // two deleted PNG pictures follows the ticks of the page: what it brings
    // back is held to the files as mcopy wrote them.
    void scanFollowsTheTicks()
    {
        const QString folder = m_dir.filePath(QStringLiteral("fat"));
        QVERIFY(MakeFixtureOnce(m_scanImageMade, QStringLiteral("make_fat_type_choice.sh"), folder, 120000));
        const QString image = folder + QStringLiteral("/choice.img");
        const QSet<QByteArray> jpegs = HashesListed(folder + QStringLiteral("/jpeg.sha256"));
        const QSet<QByteArray> pngs = HashesListed(folder + QStringLiteral("/png.sha256"));
        QCOMPARE(jpegs.size(), 2);
        QCOMPARE(pngs.size(), 2);

        gApp.Product = ProductDataRecovery;
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.UserHeaderFilePath = m_dir.filePath(QStringLiteral("scan-user.cfg"));
        QFile::remove(gApp.UserHeaderFilePath);
        gApp.LoadFileHeaderRecords();
        m_page = new RawFileFormatsWdgt;
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        QTableWidget *photo = m_page->SelectView->Table(Section::Photo);
        const int jpegRow = RowOfId(photo, 14);
        const int bayRow = RowOfId(photo, 250);
        QVERIFY(jpegRow >= 0 && bayRow >= 0);

        const auto scan = [&image]() {
            QMap<QByteArray, QString> found; // sha256 -> name
            QFile bytes(image);
            if (!bytes.open(QIODevice::ReadOnly))
                return found;
            RunFatSignatureScan(image, [&](const FoundEntry &e) {
                if (IsFolderEntry(e) || !bytes.seek(qint64(e.location) * 512))
                    return;
                const QByteArray hash =
                    QCryptographicHash::hash(bytes.read(qint64(e.size)), QCryptographicHash::Sha256).toHex();
                found.insert(hash, QString::fromUtf16(e.name ? e.name : u""));
            });
            return found;
        };
        const auto hashes = [](const QMap<QByteArray, QString> &found) {
            const QList<QByteArray> keys = found.keys();
            return QSet<QByteArray>(keys.begin(), keys.end());
        };
        const auto names = [](const QMap<QByteArray, QString> &found) { return QStringList(found.values()).join(' '); };

        // JPEG unticked: no file comes back as a JPEG. The Casio BAY type
        // starts with the same bytes and takes the pictures then.
        ClickTick(photo, jpegRow);
        QCOMPARE(photo->item(jpegRow, 0)->checkState(), Qt::Unchecked);
        QMap<QByteArray, QString> found = scan();
        QVERIFY2(hashes(found).contains(pngs), qPrintable(names(found)));
        for (const QString &name : found)
            QVERIFY2(!name.endsWith(QLatin1String(".JPEG")) && !name.endsWith(QLatin1String(".JPG")), qPrintable(name));

        // Both types of that signature unticked: no JPEG at all.
        ClickTick(photo, bayRow);
        found = scan();
        QVERIFY2(hashes(found).contains(pngs), qPrintable(names(found)));
        QVERIFY2(!hashes(found).intersects(jpegs), qPrintable(names(found)));

        // Ticked again: both, the JPEGs as JPEG.
        ClickTick(photo, jpegRow);
        ClickTick(photo, bayRow);
        QCOMPARE(photo->item(jpegRow, 0)->checkState(), Qt::Checked);
        found = scan();
        QVERIFY2(hashes(found).contains(pngs), qPrintable(names(found)));
        QVERIFY2(hashes(found).contains(jpegs), qPrintable(names(found)));
        for (const QByteArray &jpeg : jpegs)
            QVERIFY2(found.value(jpeg).endsWith(QLatin1String(".JPEG")), qPrintable(found.value(jpeg)));
    }
};

QTEST_MAIN(TestFileTypePage)
#include "tst_file_type_page.moc"
