// How the buttons and words of a window read, judged from their drawn
// pixels as a user sees them: every shown button carries its words or a
// picture, a button without words has a tooltip naming it, and the words of
// every enabled button and label stand out from what is behind them (the
// contrast ratio of text and background that readable text needs, 4.5:1).
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QDir>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QStringList>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace buttonlooks {

constexpr double kReadableContrast = 4.5;

// The relative luminance of a colour (sRGB, as the contrast ratio of the
// web's accessibility rules defines it).
inline double Luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) + 0.0722 * channel(colour.blue());
}

// (L1 + 0.05) / (L2 + 0.05), the lighter over the darker: 1 to 21.
inline double Contrast(const QColor &a, const QColor &b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A button as drawn on its window: its face (the colour most of its pixels
// have), the ink farthest from it in `area`, and their contrast.
struct Reading
{
    QColor face;
    QColor ink;
    double contrast = 1.0;
};

// The button drawn over what lies under it (its window grabbed where it
// stands), so that a transparent face shows the page behind it.
inline QImage Drawn(QAbstractButton *button)
{
    QWidget *window = button->window();
    const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
    return window->grab(at).toImage().convertToFormat(QImage::Format_RGB32);
}

inline Reading Read(const QImage &drawn, const QRect &area)
{
    Reading reading;
    QHash<QRgb, int> counts;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x)
            ++counts[drawn.pixel(x, y)];
    }
    QRgb face = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            face = it.key();
        }
    }
    reading.face = QColor(face);
    reading.ink = reading.face;
    const QRect inside = area.intersected(drawn.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor c(drawn.pixel(x, y));
            const double contrast = Contrast(c, reading.face);
            if (contrast > reading.contrast) {
                reading.contrast = contrast;
                reading.ink = c;
            }
        }
    }
    return reading;
}

// Where a text button's words are drawn: their box, centred on the button.
inline QRect WordsArea(const QAbstractButton *button)
{
    const QFontMetrics metrics(button->font());
    const QSize words(metrics.horizontalAdvance(button->text().remove(QLatin1Char('&'))), metrics.height());
    QRect area(QPoint(0, 0), words.boundedTo(button->size()));
    area.moveCenter(button->rect().center());
    return area;
}

inline QString NameOf(const QAbstractButton *button)
{
    const QString text = button->text().remove(QLatin1Char('&'));
    return QStringLiteral("%1 \"%2\" in %3")
        .arg(button->objectName().isEmpty() ? QLatin1String(button->metaObject()->className()) : button->objectName(),
             text, button->window()->objectName());
}

// What is wrong with the shown push and tool buttons inside `top` (check
// boxes and radio buttons carry their words beside them): a button that
// shows nothing but its face, one without words or tooltip, an enabled one
// whose words do not stand out from its face. `readings`, when given, gets
// one line of each text button's face, ink and contrast.
inline QStringList Faults(QWidget *top, QStringList *readings = nullptr)
{
    QStringList faults;
    for (QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
        if (!qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button))
            continue;
        if (!button->isVisibleTo(top) || !button->isVisible() || button->width() < 4 || button->height() < 4)
            continue;
        const QImage drawn = Drawn(button);
        const QString text = button->text().remove(QLatin1Char('&')).trimmed();
        if (text.isEmpty()) {
            // A picture: something on the face stands out from it.
            const QRect middle = button->rect().adjusted(button->width() / 5, button->height() / 5,
                                                         -button->width() / 5, -button->height() / 5);
            if (Read(drawn, middle).contrast < 1.5)
                faults << NameOf(button) + QStringLiteral(": shows neither words nor a picture");
            if (button->toolTip().trimmed().isEmpty())
                faults << NameOf(button) + QStringLiteral(": a picture without a tooltip");
            continue;
        }
        const Reading reading = Read(drawn, WordsArea(button));
        if (readings)
            *readings << QStringLiteral("%1: ink %2 on %3, %4:1%5")
                             .arg(NameOf(button), reading.ink.name(), reading.face.name())
                             .arg(reading.contrast, 0, 'f', 2)
                             .arg(button->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
        if (button->isEnabled() && reading.contrast < kReadableContrast)
            faults << QStringLiteral("%1: its words %2 on %3, contrast %4:1")
                          .arg(NameOf(button), reading.ink.name(), reading.face.name())
                          .arg(reading.contrast, 0, 'f', 2);
    }
    return faults;
}

// The labels, check boxes and radio buttons inside `top` whose words do not
// stand out from what lies behind them: the colour most of the widget's
// pixels have against the ink farthest from it (a label that shows a
// picture is skipped).
inline QStringList WordFaults(QWidget *top)
{
    QStringList faults;
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        QString text;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (!label->pixmap(Qt::ReturnByValue).isNull() || label->movie())
                continue;
            text = label->text();
            if (Qt::mightBeRichText(text)) {
                QTextDocument document;
                document.setHtml(text);
                text = document.toPlainText();
            }
        } else if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget)) {
            text = static_cast<QAbstractButton *>(widget)->text();
        } else {
            continue;
        }
        if (text.trimmed().isEmpty() || !widget->isVisible() || !widget->isEnabled() || widget->width() < 4
            || widget->height() < 4)
            continue;
        QWidget *window = widget->window();
        const QRect at(widget->mapTo(window, QPoint(0, 0)), widget->size());
        const QImage drawn = window->grab(at).toImage().convertToFormat(QImage::Format_RGB32);
        const Reading reading = Read(drawn, drawn.rect());
        if (reading.contrast < kReadableContrast)
            faults << QStringLiteral("%1 \"%2\" in %3: its words %4 on %5, contrast %6:1")
                          .arg(widget->objectName(), text.left(40), window->objectName(), reading.ink.name(),
                               reading.face.name())
                          .arg(reading.contrast, 0, 'f', 2);
    }
    return faults;
}

// What a dark desktop theme hands the programs.
inline QPalette DarkDesktopPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ToolTipText, QColor(0xee, 0xee, 0xee));
    return dark;
}

// The rows of a look test: each of `shown` at every picture set's scale
// (1, 1.25, 1.5), under a light and a dark desktop; columns scale (float),
// dark (bool) and what (QString).
inline void AddScaleAndThemeRows(const QStringList &shown)
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("what");
    for (float scale : {1.0f, 1.25f, 1.5f}) {
        for (bool dark : {false, true}) {
            for (const QString &what : shown)
                QTest::addRow("%s %.2f %s", qPrintable(what), double(scale), dark ? "dark" : "light")
                    << scale << dark << what;
        }
    }
}

// `top` shown and read whole, buttons and words: empty when all is well,
// else what is wrong followed by the readings. Its picture is kept in
// SX_SCREENSHOT_DIR (when set) under the test's data tag.
inline QString ShownFaults(QWidget *top)
{
    top->show();
    if (!QTest::qWaitForWindowExposed(top))
        return QStringLiteral("the window was not shown");
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        top->grab().save(folder + QLatin1Char('/')
                         + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'))
                         + QStringLiteral(".png"));
    QStringList readings;
    const QStringList faults = Faults(top, &readings) + WordFaults(top);
    if (readings.isEmpty())
        return QStringLiteral("no button read");
    if (faults.isEmpty())
        return QString();
    return faults.join(QLatin1Char('\n')) + QStringLiteral("\nread:\n") + readings.join(QLatin1Char('\n'));
}

} // namespace buttonlooks
