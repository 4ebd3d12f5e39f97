// What the widget kit's tests share: the program's fonts and sheets, the
// language and scale a dialog is built for, expected geometry typed from the
// dialogs' tables, answers given from inside exec(), the German test
// catalogue, and the picture checks (size, title strip colour, texts that
// fit their widgets).
#pragma once

#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/StartupChoices.h"
#include "app/Startup.h"
#include "app/TearDown.h"
#include "ui/kit/KitDialog.h"
#include "ui/main/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>

// Offscreen windows cannot be raised: that message is expected here,
// others pass.
inline void QuietKitWarnings()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
        if (!message.contains(QLatin1String("This plugin does not support")))
            previous(type, context, message);
    });
}

// Fonts, pictures, the composed sheets and a main window whose page ids
// give the Vibrant colours, once per test program.
inline void PrepareKitEnvironment()
{
    QuietKitWarnings();
    InitStartupResources();
    RegisterEmbeddedFonts();
    gApp.UiScale = 1.0f;
    gApp.Theme = ThemeDark;
    ScrollBarStyleSheet composer;
    new MainWindow;
}

inline void FinishKitEnvironment()
{
    delete gApp.MainWnd;
    TearDownGlobalApp();
}

// What a test may have changed: English at scale 1, Dark, the data edition.
inline void ResetKitState()
{
    SetLanguageFlags(LanguageEN);
    gApp.UiScale = 1.0f;
    gApp.Theme = ThemeDark;
    gApp.Product = ProductDataRecovery;
}

// The language and scale the next dialog is built for.
inline void UseLanguageAndScale(int language, float scale)
{
    SetLanguageFlags(language);
    gApp.UiScale = scale;
}

inline int ScaledBy(int value, float scale)
{
    return int(float(value) * scale);
}

inline QRect ScaledBy(const QRect &r, float scale)
{
    return QRect(ScaledBy(r.x(), scale), ScaledBy(r.y(), scale), ScaledBy(r.width(), scale),
                 ScaledBy(r.height(), scale));
}

// One widget's expected design rectangle; `sizeOnly` for a widget that a
// layout places (only its fixed size is the table's), `unscaled` for one
// that keeps its design pixels, `limit` for one whose maximum size holds
// the scaled size back.
struct ExpectedPlace
{
    QString name;
    QRect rect;
    bool sizeOnly = false;
    bool unscaled = false;
    QSize limit = QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
};

struct ExpectedGeometry
{
    QSize dialog;
    QList<ExpectedPlace> places;
};
Q_DECLARE_METATYPE(ExpectedGeometry)

// Rows "kind", "language", "scale": every kind in every language at 1.0,
// 1.25 and 1.5.
inline void AddKindLanguageScaleRows(const QStringList &kinds)
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("language");
    QTest::addColumn<float>("scale");
    for (const QString &kind : kinds)
        for (int language = 0; language < kLanguageCount; ++language)
            for (float scale : {1.0f, 1.25f, 1.5f})
                QTest::addRow("%s %s %.2f", qPrintable(kind), qPrintable(LanguageCode(language)), double(scale))
                    << kind << language << scale;
}

// Compares a built dialog with its expected design geometry at `scale`
// (positions relative to each widget's parent).
inline void CompareGeometry(const QWidget *dialog, const ExpectedGeometry &expected, float scale)
{
    QCOMPARE(dialog->size(),
             QSize(ScaledBy(expected.dialog.width(), scale), ScaledBy(expected.dialog.height(), scale)));
    for (const ExpectedPlace &place : expected.places) {
        const auto *widget = dialog->findChild<QWidget *>(place.name);
        QVERIFY2(widget, qPrintable(place.name));
        QRect want = place.unscaled ? place.rect : ScaledBy(place.rect, scale);
        want.setSize(want.size().boundedTo(place.limit));
        if (place.sizeOnly)
            QVERIFY2(widget->size() == want.size(), qPrintable(place.name));
        else
            QVERIFY2(widget->geometry() == want, qPrintable(QStringLiteral("%1: %2,%3 %4x%5")
                                                                .arg(place.name)
                                                                .arg(widget->x())
                                                                .arg(widget->y())
                                                                .arg(widget->width())
                                                                .arg(widget->height())));
    }
}

// Runs `during` from inside the dialog's exec() and returns exec()'s result.
inline int ExecWith(QDialog &dialog, const std::function<void()> &during)
{
    QTimer::singleShot(0, &dialog, during);
    return dialog.exec();
}

// The German catalogue compiled from the tests' own translation file.
class GermanTestCatalogue
{
public:
    bool Install()
    {
        if (!m_translator.load(qEnvironmentVariable("SX_KIT_TRANSLATION")))
            return false;
        QCoreApplication::installTranslator(&m_translator);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        return true;
    }
    ~GermanTestCatalogue()
    {
        QCoreApplication::removeTranslator(&m_translator);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

private:
    QTranslator m_translator;
};

// A dialog background as the style strings write it, and the corners that
// follow every dialog's border.
inline QString GradientBackground(const char *colour)
{
    return QStringLiteral("background: qlineargradient(x1:0 y1:0, x2:0 y2:1, stop:0 %1, stop:1 %1);")
        .arg(QLatin1String(colour));
}
const QString kCornerRadii = QStringLiteral("border-top-left-radius: 10px;border-top-right-radius: 10px;"
                                            "border-bottom-left-radius: 10px;border-bottom-right-radius: 10px;");

// Collects the links handed to the desktop for the given schemes while it
// lives.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    explicit UrlCatcher(const QStringList &schemes) : m_schemes(schemes)
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlCatcher() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }

private:
    QStringList m_schemes;
};

// Counts the events of one type that reach the objects it watches.
class EventCounter : public QObject
{
public:
    explicit EventCounter(QEvent::Type type) : m_type(type) {}
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

// The first "#RRGGBB" of a background text.
inline QColor BackgroundColour(const QString &sheet)
{
    const auto match = QRegularExpression(QStringLiteral("#[0-9A-Fa-f]{6}")).match(sheet);
    return match.hasMatch() ? QColor(match.captured(0)) : QColor();
}

inline bool NearColour(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

// Visible labels, buttons and check boxes whose text does not fit: wider
// than the widget, or, wrapped, taller than it.
inline QStringList TextsThatDoNotFit(const QWidget *dialog)
{
    QStringList faults;
    for (const QWidget *widget : dialog->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(dialog))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            if (label->text().isEmpty())
                continue;
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                                : label->sizeHint().width() <= label->width();
            if (!fits)
                faults << label->objectName() + QStringLiteral(": ") + label->text().left(40);
        } else if (const auto *check = qobject_cast<const QCheckBox *>(widget)) {
            const int needed = int(16.0f * gApp.UiScale) + 10 + check->fontMetrics().horizontalAdvance(check->text());
            if (needed > check->width())
                faults << check->objectName() + QStringLiteral(": ") + check->text();
        } else if (const auto *button = qobject_cast<const QPushButton *>(widget)) {
            if (button->fontMetrics().horizontalAdvance(button->text()) > button->width())
                faults << button->objectName() + QStringLiteral(": ") + button->text();
        }
    }
    return faults;
}

// Runs `draw` in every theme, in English and in German (the test
// catalogue), at each scale; `setting` names it ("Dark_DE_1.25"). Stops at
// the first failure.
inline void ForEachPictureSetting(std::initializer_list<float> scales,
                                  const std::function<void(const QString &setting, bool german)> &draw)
{
    const QList<QPair<int, const char *>> themes{{ThemeLight, "Light"}, {ThemeDark, "Dark"}, {ThemeVibrant, "Vibrant"}};
    for (const auto &theme : themes) {
        for (int language : {int(LanguageEN), int(LanguageDE)}) {
            for (float scale : scales) {
                gApp.Theme = quint8(theme.first);
                UseLanguageAndScale(language, scale);
                GermanTestCatalogue german;
                if (language == LanguageDE)
                    QVERIFY(german.Install());
                draw(QStringLiteral("%1_%2_%3")
                         .arg(QLatin1String(theme.second), LanguageCode(language))
                         .arg(double(scale)),
                     language == LanguageDE);
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
}

// Grabs the shown dialog into `folder`/`name`.png and checks the picture:
// the scaled design size, the title strip in `stripColour` (left of its
// centred title), and every text inside its widget.
inline void CheckDialogPicture(QWidget *dialog, const QString &folder, const QString &name, const QSize &designSize,
                               float scale, const QColor &stripColour)
{
    dialog->show();
    QCoreApplication::processEvents();
    const QImage picture = dialog->grab().toImage();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    QCOMPARE(picture.size(), QSize(ScaledBy(designSize.width(), scale), ScaledBy(designSize.height(), scale)));
    const auto *kit = qobject_cast<KitDialog *>(dialog);
    QVERIFY(kit);
    const QPoint inStrip = kit->m_pTitleLabel->mapTo(dialog, QPoint(12, kit->m_pTitleLabel->height() / 2));
    const QColor seen = picture.pixelColor(inStrip);
    QVERIFY2(NearColour(seen, stripColour),
             qPrintable(QStringLiteral("%1: strip %2, want %3").arg(name, seen.name(), stripColour.name())));
    const QStringList faults = TextsThatDoNotFit(dialog);
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
}

// What is wrong with a file dialog as Qt draws it for the English interface
// (no desktop picker offscreen): a parent whose style sheet reaches into it,
// a title that is not a phrase, buttons outside the dialog or too narrow for
// their texts, a size that cuts the side bar's names.
inline QStringList FileDialogFaults(QFileDialog *dialog, const QString &title)
{
    QStringList faults;
    if (dialog->parentWidget())
        faults << QStringLiteral("opened inside %1").arg(dialog->parentWidget()->objectName());
    if (dialog->windowTitle() != title)
        faults << QStringLiteral("title \"%1\"").arg(dialog->windowTitle());
    if (dialog->width() < 800 || dialog->height() < 480)
        faults << QStringLiteral("size %1 x %2").arg(dialog->width()).arg(dialog->height());
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (!button->isVisibleTo(dialog) || button->text().isEmpty())
            continue;
        const QRect inDialog(button->mapTo(dialog, QPoint(0, 0)), button->size());
        if (!dialog->rect().contains(inDialog))
            faults << QStringLiteral("\"%1\" cut by the dialog's edge").arg(button->text());
    }
    faults << TextsThatDoNotFit(dialog);
    return faults;
}

// Calls `look` on the file dialog that `open` shows, then closes it
// (rejected); false when none was shown.
inline bool LookAtFileDialog(const std::function<void()> &open, const std::function<void(QFileDialog *)> &look)
{
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(top);
            if (!dialog || !dialog->isVisible() || seen)
                continue;
            seen = true;
            look(dialog);
            dialog->reject();
        }
    });
    poll.start(20);
    open();
    poll.stop();
    return seen;
}
