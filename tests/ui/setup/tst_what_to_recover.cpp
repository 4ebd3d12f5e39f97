// The what-to-recover page inside a main window built in memory: the
// category rules under real clicks on tiles and check buttons, what a scan
// then derives from the choice, the round button and option menu, icons
// through theme and language changes, keys, and the drive-refresh dialog.
#include "SetupTestSupport.h"

#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/kit/OptionButtons.h"
#include "ui/main/FloatingPanels.h"
#include "ui/setup/SetupPageFrame.h"
#include "ui/setup/WhatToRecoverWdgt.h"

#include <QKeyEvent>
#include <QProgressBar>

namespace {

QString Icon(CustomWhatToRecoverButton *tile)
{
    return ShownPicture(tile->m_pCheckButton);
}

QString Dark(const char *name)
{
    return QStringLiteral(":/images/Res/Dark/") + QLatin1String(name);
}

std::array<quint8, 6> Choice(quint8 all, quint8 doc, quint8 mail, quint8 video, quint8 audio, quint8 photo)
{
    return {all, doc, mail, video, audio, photo};
}

} // namespace

class TestWhatToRecover : public QObject
{
    Q_OBJECT

private:
    MainWindowEnvironment *m_env = nullptr;
    MainWindow *m_window = nullptr;

    WhatToRecoverWdgt *Page(quint8 product)
    {
        m_env->UseEdition(product, 0, false);
        m_window = new MainWindow;
        m_window->show();
        WhatToRecoverWdgt *page = m_window->WhatToRecoverPage;
        page->show();
        return page;
    }

    bool RoundButtonEnabled() const { return m_window->ScanBar->m_pActionButton->isEnabled(); }
    bool MenuEnabled() const
    {
        return gApp.HomeOptionsEnabled == 1 && m_window->OptionMenu->m_pRecoverFrom->isEnabled();
    }

private slots:
    void initTestCase() { m_env = new MainWindowEnvironment; }
    void cleanupTestCase() { delete m_env; }
    void cleanup()
    {
        MainWindowEnvironment::Forget(m_window);
        gApp.LanguageFlags.fill(0);
    }

    void dataProductRules();
    void roundButtonLooksDisabled_data();
    void roundButtonLooksDisabled();
    void photoProductRules();
    void scanSeesChoiceAtItsStart();
    void iconsThemeAndLanguage();
    void spaceGoesToParent();
    void driveRefreshDialog();
    void pictures();
};

void TestWhatToRecover::dataProductRules()
{
    WhatToRecoverWdgt *page = Page(ProductDataRecovery);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(1, 1, 1, 1, 1, 1));
    for (auto *tile : {page->m_pEverythingTile, page->m_pDocumentsTile, page->m_pEmailsTile, page->m_pVideosTile,
                       page->m_pAudioTile, page->m_pPhotosTile})
        QVERIFY(tile->isChecked() && tile->m_pCheckButton->isChecked());
    QVERIFY(RoundButtonEnabled());

    // Photos off takes All Data with it; on again (through its check
    // button) brings it back, the other four being on.
    QTest::mouseClick(page->m_pPhotosTile, Qt::LeftButton);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(0, 1, 1, 1, 1, 0));
    QVERIFY(!page->m_pEverythingTile->isChecked());
    QVERIFY(!page->m_pPhotosTile->m_pCheckButton->isChecked());
    QCOMPARE(Icon(page->m_pPhotosTile), Dark("img_Unselect.png"));
    QTest::mouseClick(page->m_pPhotosTile->m_pCheckButton, Qt::LeftButton);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(1, 1, 1, 1, 1, 1));
    QVERIFY(page->m_pEverythingTile->isChecked() && page->m_pEverythingTile->m_pCheckButton->isChecked());
    QCOMPARE(Icon(page->m_pEverythingTile), Dark("img_Select.png"));

    // All Data off: everything off, round button and menu disabled.
    QTest::mouseClick(page->m_pEverythingTile, Qt::LeftButton);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(0, 0, 0, 0, 0, 0));
    QVERIFY(!page->m_pEmailsTile->isChecked() && !page->m_pEmailsTile->m_pCheckButton->isChecked());
    QVERIFY(!RoundButtonEnabled());
    QVERIFY(gApp.HomeOptionsEnabled == 0);
    QVERIFY(!m_window->OptionMenu->m_pRecoverFrom->isEnabled());

    // One tile on enables both again and leaves All Data off; the last
    // tile off disables them again.
    QTest::mouseClick(page->m_pVideosTile, Qt::LeftButton);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(0, 0, 0, 1, 0, 0));
    QVERIFY(!page->m_pEverythingTile->isChecked());
    QVERIFY(RoundButtonEnabled());
    QVERIFY(MenuEnabled());
    QTest::mouseClick(page->m_pVideosTile->m_pCheckButton, Qt::LeftButton);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(0, 0, 0, 0, 0, 0));
    QVERIFY(!RoundButtonEnabled());
    QVERIFY(!MenuEnabled());
}

void TestWhatToRecover::roundButtonLooksDisabled_data()
{
    QTest::addColumn<int>("theme");
    QTest::newRow("Light") << int(ThemeLight);
    QTest::newRow("Dark") << int(ThemeDark);
    QTest::newRow("Vibrant") << int(ThemeVibrant);
}

// With nothing chosen Next cannot be used, and it shows so: a grey face
// whose text stands out less than on the usable button.
void TestWhatToRecover::roundButtonLooksDisabled()
{
    QFETCH(int, theme);
    WhatToRecoverWdgt *page = Page(ProductDataRecovery);
    gApp.Theme = quint8(theme);
    m_window->ApplyTheme();
    QPushButton *next = m_window->ScanBar->m_pActionButton;
    // Lightness spread across the text's band, and the face's mean
    // saturation inside the circle.
    const auto look = [next] {
        const QImage image = next->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QPointF centre = QRectF(image.rect()).center();
        const qreal radius = image.width() / 2.0 - 4;
        int low = 255, high = 0, count = 0;
        qreal saturation = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (QLineF(centre, QPointF(x, y)).length() > radius)
                    continue;
                const QColor c = QColor::fromRgba(image.pixel(x, y));
                saturation += c.hsvSaturationF();
                ++count;
                if (qAbs(y - centre.y()) < 10) {
                    low = qMin(low, c.lightness());
                    high = qMax(high, c.lightness());
                }
            }
        }
        return qMakePair(high - low, count ? saturation / count : 0.0);
    };
    QTRY_VERIFY(next->isVisible());
    const auto usable = look();
    QTest::mouseClick(page->m_pEverythingTile, Qt::LeftButton);
    QVERIFY(!RoundButtonEnabled());
    const auto unusable = look();
    // Grey, with fainter text; and either much greyer than the usable
    // face or with text much fainter (the Light face is nearly grey).
    const QString figures = QStringLiteral("text contrast %1 -> %2, saturation %3 -> %4")
                                .arg(usable.first)
                                .arg(unusable.first)
                                .arg(usable.second)
                                .arg(unusable.second);
    QVERIFY2(unusable.second < 0.15 && unusable.first < usable.first, qPrintable(figures));
    QVERIFY2(usable.second - unusable.second > 0.2 || unusable.first < usable.first * 0.6, qPrintable(figures));
    KeepPicture(next->grab().toImage(), QStringLiteral("next_disabled_%1").arg(theme));
    QTest::mouseClick(page->m_pEverythingTile, Qt::LeftButton);
    QVERIFY(RoundButtonEnabled());
    QCOMPARE(look(), usable);
}

void TestWhatToRecover::photoProductRules()
{
    WhatToRecoverWdgt *page = Page(ProductPhotoRecovery);
    QVERIFY(!page->m_pDocumentsTile && !page->m_pEmailsTile);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(1, 0, 0, 1, 1, 1));

    QTest::mouseClick(page->m_pEverythingTile, Qt::LeftButton);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(0, 0, 0, 0, 0, 0));
    QVERIFY(!RoundButtonEnabled());
    // The documents and e-mails slots return at once in this product.
    page->OnDocumentsButtonClicked();
    page->OnEmailsButtonClicked();
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(0, 0, 0, 0, 0, 0));

    // All Data follows videos, audio and photos only.
    QTest::mouseClick(page->m_pAudioTile, Qt::LeftButton);
    QTest::mouseClick(page->m_pVideosTile, Qt::LeftButton);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(0, 0, 0, 1, 1, 0));
    QTest::mouseClick(page->m_pPhotosTile, Qt::LeftButton);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(1, 0, 0, 1, 1, 1));
    QVERIFY(page->m_pEverythingTile->isChecked());
    QTest::mouseClick(page->m_pEverythingTile, Qt::LeftButton);
    QTest::mouseClick(page->m_pEverythingTile, Qt::LeftButton);
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(1, 0, 0, 1, 1, 1));
}

void TestWhatToRecover::scanSeesChoiceAtItsStart()
{
    WhatToRecoverWdgt *page = Page(ProductDataRecovery);
    QTest::mouseClick(page->m_pEverythingTile, Qt::LeftButton);
    QTest::mouseClick(page->m_pAudioTile, Qt::LeftButton);
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    QCOMPARE(gApp.ScanCategoryFlags[ScanAll], quint8(0));
    QCOMPARE(gApp.ScanCategoryFlags[ScanAudio], quint8(1));
    QCOMPARE(gApp.ScanCategoryFlags[ScanPhotos], quint8(0));
    QVERIFY(gApp.SelectedExtList.contains("MP3"));
    QVERIFY(!gApp.SelectedExtList.contains("JPG"));

    // A later change reaches only the next scan.
    QTest::mouseClick(page->m_pPhotosTile, Qt::LeftButton);
    QVERIFY(!gApp.SelectedExtList.contains("JPG"));
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
    QVERIFY(gApp.SelectedExtList.contains("JPG"));
}

void TestWhatToRecover::iconsThemeAndLanguage()
{
    WhatToRecoverWdgt *page = Page(ProductDataRecovery);
    // Unchecked under the pointer: the hover form of the empty box.
    QTest::mouseClick(page->m_pEverythingTile, Qt::LeftButton);
    QCOMPARE(Icon(page->m_pEverythingTile), Dark("img_UnselectHover.png"));
    page->OnEverythingMouseLeaved();
    QCOMPARE(Icon(page->m_pEverythingTile), Dark("img_Unselect.png"));
    QTest::mouseClick(page->m_pPhotosTile, Qt::LeftButton);
    page->OnPhotosMouseEntered();
    QCOMPARE(Icon(page->m_pPhotosTile), Dark("img_SelectHover.png"));

    gApp.Theme = ThemeLight;
    page->ApplyThemeSelectionIcons();
    page->ApplyThemeTileImages();
    page->ApplyThemePalette();
    QCOMPARE(Icon(page->m_pPhotosTile), QString(":/images/Res/Light/img_Select.png"));
    QCOMPARE(Icon(page->m_pAudioTile), QString(":/images/Res/Light/img_Unselect.png"));
    QCOMPARE(ShownPicture(page->m_pAudioTile->m_pIconLabel), QString(":/images/Res/Light/img_AudioScan.png"));
    QCOMPARE(page->m_pHeadingLabel->palette().color(QPalette::Disabled, QPalette::WindowText), QColor(19, 19, 19));
    QCOMPARE(page->m_pAudioTile->m_pTextLabel->palette().color(QPalette::Active, QPalette::ButtonText),
             QColor(0, 0, 0));
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(0, 0, 0, 0, 0, 1));

    page->m_pHeadingLabel->setText(QString());
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(page, &change);
    QCOMPARE(page->m_pHeadingLabel->text(), QString("What To Recover"));
    QCOMPARE(page->m_pDocumentsTile->m_pTextLabel->text(), QString("Office Documents"));
    QCOMPARE(gApp.RecoverCategoryChoice, Choice(0, 0, 0, 0, 0, 1));
    QVERIFY(page->m_pPhotosTile->isChecked() && !page->m_pAudioTile->isChecked());
}

void TestWhatToRecover::spaceGoesToParent()
{
    WhatToRecoverWdgt *page = Page(ProductDataRecovery);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(page, &space);
    QVERIFY(!space.isAccepted());
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(page, &letter);
    QVERIFY(letter.isAccepted());
}

void TestWhatToRecover::driveRefreshDialog()
{
    WhatToRecoverWdgt *page = Page(ProductDataRecovery);
    QWidget *next = m_window->ScanBar->m_pActionButton;
    QTRY_VERIFY(next->isVisible() && next->isEnabled());
    // An end without a start does nothing.
    emit page->m_driveListThread.OnLoading();
    QVERIFY(!page->m_pRefreshDlg);
    QVERIFY(page->isEnabled() && next->isEnabled());

    // While the page is hidden the page opens no dialog.
    page->hide();
    emit page->m_driveListThread.OnRefreshing();
    QVERIFY(!page->m_pRefreshDlg);

    // At once: the page and Next refuse input and say so by their look and
    // the busy pointer; a click on Next then does nothing.
    page->show();
    emit page->m_driveListThread.OnRefreshing();
    ProgressDlg *dialog = page->m_pRefreshDlg;
    QVERIFY(dialog);
    QVERIFY(!page->isEnabled() && !next->isEnabled());
    QCOMPARE(page->cursor().shape(), Qt::BusyCursor);
    QCOMPARE(next->cursor().shape(), Qt::BusyCursor);
    // Past a moment the wait is told, in a dialog that blocks nothing.
    QVERIFY(!dialog->isVisible());
    QTRY_VERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QCOMPARE(dialog->InfoLabel->text(), QString("Refreshing drive list, please wait..."));
    QCOMPARE(dialog->TitleTextLabel()->text(), QString("Refreshing drive"));
    QVERIFY(!dialog->progressBar->isVisible());
    emit page->m_driveListThread.OnLoading();
    QVERIFY(!dialog->isVisible());
    QVERIFY(page->isEnabled() && next->isEnabled());
    QCOMPARE(next->cursor().shape(), Qt::ArrowCursor);

    // A refresh over within the moment shows no dialog at all.
    emit page->m_driveListThread.OnRefreshing();
    emit page->m_driveListThread.OnLoading();
    QTest::qWait(kDriveRefreshNoticeMs + 200);
    QVERIFY(!dialog->isVisible());

    // A second refresh reuses the one dialog; ending while the page is
    // hidden still closes it and gives the page back.
    emit page->m_driveListThread.OnRefreshing();
    QCOMPARE(page->m_pRefreshDlg, dialog);
    QTRY_VERIFY(dialog->isVisible());
    page->hide();
    emit page->m_driveListThread.OnLoading();
    QVERIFY(!dialog->isVisible());
    QVERIFY(page->isEnabled());

    // A device change while the page is hidden starts no refresh.
    page->OnDriveRefresh();
    QVERIFY(!page->m_driveListThread.isRunning());
}

void TestWhatToRecover::pictures()
{
    for (quint8 theme : {ThemeLight, ThemeDark, ThemeVibrant}) {
        WhatToRecoverWdgt *page = Page(ProductDataRecovery);
        gApp.Theme = theme;
        m_window->ApplyTheme();
        QTest::mouseClick(page->m_pEmailsTile, Qt::LeftButton);
        // Inside the window: the page's light texts only read on the
        // window's own background.
        const QImage image = m_window->grab().toImage();
        QVERIFY(!image.isNull());
        KeepPicture(image, QStringLiteral("what_to_recover_theme%1").arg(theme));
        MainWindowEnvironment::Forget(m_window);
    }
}

QTEST_MAIN(TestWhatToRecover)
#include "tst_what_to_recover.moc"
