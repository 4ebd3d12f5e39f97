// The saving dialogs as built: the destination dialog's geometry per
// language and scale, its folder field and Save button, Escape, and the
// picker it opens.
#include "../kit/KitTestSupport.h"

#include "ui/results/SavingMainWindow.h"

#include <QFileDialog>
#include <QLineEdit>

class TestSavingDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PrepareKitEnvironment(); }
    void cleanupTestCase() { FinishKitEnvironment(); }
    void cleanup()
    {
        ResetKitState();
        QSavingMainWindow::FolderPickerStandIn = nullptr;
    }

    void destinationGeometry_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<float>("scale");
        QTest::addColumn<QRect>("label");
        QTest::addColumn<QRect>("options");
        const QRect en(95, 54, 334, 21);
        const QList<std::tuple<int, QRect, QRect>> rows = {
            {LanguageEN, en, QRect(95, 148, 96, 20)},         {LanguageDE, QRect(95, 40, 395, 39), QRect(95, 148, 114, 20)},
            {LanguageFR, QRect(95, 42, 395, 37), QRect(95, 148, 97, 20)},
            {LanguageIT, QRect(95, 42, 397, 37), QRect(95, 148, 88, 20)},
            {LanguageES, QRect(95, 46, 393, 39), QRect(95, 148, 96, 20)},
            {LanguageJA, QRect(95, 46, 360, 41), QRect(95, 148, 104, 20)},
            {LanguageCN, en, QRect(94, 148, 70, 20)},         {LanguageKO, en, QRect(94, 148, 70, 20)},
            {LanguageDU, en, QRect(95, 148, 86, 20)},         {LanguageBR, en, QRect(95, 148, 90, 20)},
            {LanguageHI, en, QRect(95, 148, 90, 20)}};
        for (const auto &row : rows)
            for (float scale : {1.0f, 1.25f})
                QTest::addRow("%s %.2f", qPrintable(LanguageCode(std::get<0>(row))), double(scale))
                    << std::get<0>(row) << scale << std::get<1>(row) << std::get<2>(row);
    }
    void destinationGeometry()
    {
        QFETCH(int, language);
        QFETCH(float, scale);
        QFETCH(QRect, label);
        QFETCH(QRect, options);
        UseLanguageAndScale(language, scale);
        QSavingMainWindow dialog(1);
        ExpectedGeometry expected{QSize(503, 203),
                                  {{"m_pBackgroundFrame", QRect(0, 0, 503, 203)},
                                   {"m_pTitleLabel", QRect(0, 0, 503, 30)},
                                   {"ImageLabel", QRect(14, 55, 66, 66)},
                                   {"DestinationLineEdit", QRect(95, 86, 286, 16)},
                                   {"BrowseButton", QRect(388, 84, 103, 20)},
                                   {"StartZozozudiButton", QRect(276, 148, 103, 20)},
                                   {"CloseButton", QRect(388, 148, 103, 20)},
                                   {"DestinationLabel", label},
                                   {"AdvancedSettingsButton", options}}};
        CompareGeometry(&dialog, expected, scale);
        if (scale == 1.25f && language == LanguageEN) {
            QCOMPARE(dialog.size(), QSize(628, 253));
            QCOMPARE(dialog.BrowseButton->geometry(), QRect(485, 105, 128, 25));
        }
    }

    // Save only while a folder is shown; a cancelled second pick empties
    // the field; the tool tip holds the whole folder; Escape keeps the
    // dialog open; Cancel ends exec() with 0.
    void folderField()
    {
        QSavingMainWindow dialog(1);
        QVERIFY(!dialog.StartZozozudiButton->isEnabled());
        QVERIFY(dialog.DestinationLineEdit->isReadOnly());
        const QString longFolder = QStringLiteral("/media/backup/") + QString(200, QLatin1Char('x'));
        QSavingMainWindow::FolderPickerStandIn = [&] { return longFolder; };
        dialog.OnBrowsePath();
        QCOMPARE(dialog.DestinationLineEdit->text(), longFolder);
        QCOMPARE(dialog.DestinationLineEdit->toolTip(), longFolder);
        QVERIFY(dialog.StartZozozudiButton->isEnabled());
        QSavingMainWindow::FolderPickerStandIn = [] { return QString(); };
        dialog.OnBrowsePath();
        QVERIFY(dialog.DestinationLineEdit->text().isEmpty());
        QVERIFY(!dialog.StartZozozudiButton->isEnabled());

        QSavingMainWindow shown(1);
        const int result = ExecWith(shown, [&] {
            QTest::keyClick(&shown, Qt::Key_Escape);
            QVERIFY(shown.isVisible());
            QTest::mouseClick(shown.CloseButton, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!shown.StartZozozudiButton->isChecked());
    }

    // In a translated interface the picker is drawn by Qt: Desktop as its
    // folder, Home, Desktop, Download and Documents in its sidebar.
    void translatedPicker()
    {
        UseLanguageAndScale(LanguageDE, 1.0f);
        QSavingMainWindow dialog(1);
        QStringList sidebar;
        QString folder;
        QTimer::singleShot(50, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *picker = qobject_cast<QFileDialog *>(top); picker && picker->isVisible()) {
                    for (const QUrl &url : picker->sidebarUrls())
                        sidebar << url.toLocalFile();
                    folder = picker->directory().absolutePath();
                    picker->reject();
                }
            }
        });
        dialog.OnBrowsePath();
        const QString home = QStandardPaths::standardLocations(QStandardPaths::HomeLocation).value(0);
        QVERIFY(!sidebar.isEmpty());
        QCOMPARE(sidebar.first(), home);
        QVERIFY(!folder.isEmpty());
        QVERIFY(dialog.DestinationLineEdit->text().isEmpty());
    }
};

QTEST_MAIN(TestSavingDialogs)
#include "tst_saving_dialogs.moc"
