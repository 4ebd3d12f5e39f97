// mkpictures: draws every picture of the main program's resources from one
// table (resources/pictures.tsv) and writes them, with the resource
// collection file that lists them, into the build folder.
//
// Usage: mkpictures TABLE GLYPH_DIR FONT OUT_DIR CONVERT
//
// A table row is "path <TAB> kind <TAB> size <TAB> colours"; blank lines and
// lines starting with '#' are skipped. The path is relative to ":/images/"
// and may hold brace groups ("Res/{Light,Dark,Rainbow}/img_Help{,Hover}.png"),
// each expanding to one picture per alternative. The theme folder in the
// path (Light, Dark, Rainbow or Vibrant) picks the colours, the end of the
// file name the state: "Hover", "Pressed"/"Press", "Disabled"/"Disable"/"Dis"
// and "Dark" (the selected look). Kinds are listed at DrawPicture. Colours
// "-" take the theme's; otherwise a comma-separated list of #RRGGBB values
// (ink first, then the second colour where a kind uses one; "-" in the list
// keeps the theme's colour at that place).
//
// Animations (".gif") are drawn frame by frame and joined by ImageMagick's
// convert, since Qt writes no GIF.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QSet>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

struct Row
{
    int line = 0;
    QString path;
    QString kind;
    QString argument;
    QSize size;
    QList<QColor> colours;
};

struct Look
{
    QColor ink;    // glyphs, text, outlines
    QColor fill;   // button faces, tiles
    QColor accent; // selected and checked parts
    QColor back;   // backgrounds of splash and gradients
};

[[noreturn]] void Fail(const QString &message)
{
    std::fprintf(stderr, "mkpictures: %s\n", qPrintable(message));
    std::exit(1);
}

// Expands the first brace group, then the rest, recursively.
QStringList ExpandBraces(const QString &pattern)
{
    const int open = pattern.indexOf(QLatin1Char('{'));
    if (open < 0)
        return {pattern};
    const int close = pattern.indexOf(QLatin1Char('}'), open);
    if (close < 0)
        return {};
    const QString head = pattern.left(open);
    const QString tail = pattern.mid(close + 1);
    QStringList out;
    for (const QString &choice : pattern.mid(open + 1, close - open - 1).split(QLatin1Char(',')))
        out += ExpandBraces(head + choice + tail);
    return out;
}

Look ThemeLook(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    const auto has = [&](const char *name) { return parts.contains(QLatin1String(name)); };
    if (has("Dark"))
        return {QColor("#E6E6E6"), QColor("#4A4A4A"), QColor("#4FA3FF"), QColor("#393939")};
    if (has("Rainbow") || has("Vibrant"))
        return {QColor("#FFFFFF"), QColor(255, 255, 255, 70), QColor("#FFE28A"), QColor("#6D8DBD")};
    return {QColor("#4A5568"), QColor("#FFFFFF"), QColor("#1F6ED4"), QColor("#F6F7F9")};
}

// The state a file name ends in, applied to the look.
Look StateLook(Look look, const QString &path)
{
    QString stem = QFileInfo(path).completeBaseName();
    for (const char *tail : {"_RR", "_LVS", "_RFI"}) {
        if (stem.endsWith(QLatin1String(tail)))
            stem.chop(int(qstrlen(tail)));
    }
    const auto endsWith = [&](const char *word) { return stem.endsWith(QLatin1String(word)); };
    if (endsWith("Hover") || endsWith("Hot") || endsWith("hot")) {
        look.ink = look.ink.lightness() > 128 ? QColor("#FFFFFF") : look.accent;
        look.fill = look.fill.lighter(115);
        look.accent = look.accent.lighter(120);
    } else if (endsWith("Pressed") || endsWith("Press") || endsWith("press")) {
        look.ink = look.ink.darker(125);
        look.fill = look.fill.darker(120);
        look.accent = look.accent.darker(125);
    } else if (endsWith("Disabled") || endsWith("Disable") || endsWith("Dis")) {
        look.ink = QColor(150, 150, 150, 160);
        look.fill = QColor(170, 170, 170, 90);
        look.accent = QColor(150, 150, 150, 160);
    } else if (endsWith("Dark") || endsWith("Sel")) {
        look.ink = look.accent;
        look.fill = look.accent;
    }
    return look;
}

QString GlyphText(const QString &glyphDir, const QString &name)
{
    static QHash<QString, QString> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return *it;
    QFile file(glyphDir + QLatin1Char('/') + name + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("no glyph %1").arg(file.fileName()));
    return *cache.insert(name, QString::fromUtf8(file.readAll()));
}

// Draws the glyph in `colour` into `area`.
void DrawGlyph(QPainter &painter, const QString &glyphDir, const QString &name, const QColor &colour,
               const QRectF &area)
{
    QString svg = GlyphText(glyphDir, name);
    svg.replace(QLatin1String("currentColor"), colour.name(QColor::HexRgb));
    if (colour.alpha() < 255)
        svg.replace(QLatin1String("<svg "), QStringLiteral("<svg opacity=\"%1\" ").arg(colour.alphaF()));
    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        Fail(QStringLiteral("glyph %1 is not valid SVG").arg(name));
    renderer.render(&painter, area);
}

QRectF Square(const QSize &size, qreal margin)
{
    const qreal side = qMin(size.width(), size.height()) - 2 * margin;
    return QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side);
}

void DrawText(QPainter &painter, const QString &text, const QColor &colour, const QRectF &area, qreal height)
{
    QFont font(QStringLiteral("Roboto"));
    font.setBold(true);
    font.setPixelSize(qMax(6, int(height)));
    painter.setFont(font);
    QFontMetricsF metrics(font);
    // Shrink until it fits the width.
    while (metrics.horizontalAdvance(text) > area.width() && font.pixelSize() > 6) {
        font.setPixelSize(font.pixelSize() - 1);
        painter.setFont(font);
        metrics = QFontMetricsF(font);
    }
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignCenter, text);
}

QColor ColourAt(const Row &row, int index, const QColor &fallback)
{
    return index < row.colours.size() && row.colours.at(index).isValid() ? row.colours.at(index) : fallback;
}

// One still picture of a row at `path`. Kinds:
//   glyph:NAME    the SVG glyph NAME in the ink colour
//   tile:NAME     a rounded tile in the fill colour with the glyph on it
//   button[:TEXT] a rounded button face in the accent colour, with a label
//   frame         a rounded outline in the accent colour (selection frames)
//   round         a round button face in the accent colour, lit from above,
//                 transparent outside the circle (its mask cuts frames round)
//   mark:STATE    check box or radio mark: checked, unchecked, partial, on, off
//   slider:STATE  a switch's parts: track-on, track-off (the pill), knob-on,
//                 knob-off (the round handle; on carries a tick)
//   line          a separator line in the ink colour
//   gradient      a vertical gradient of the two colours
//   text:TEXT     a word mark (logos) in the ink colour
//   splash:TEXT   the start-up picture: the theme's gradient with the name
//   blank         fully transparent
QImage DrawPicture(const Row &row, const QString &path, const QString &glyphDir, int frame = 0, int frames = 1)
{
    const Look look = StateLook(ThemeLook(path), path);
    const QColor ink = ColourAt(row, 0, look.ink);
    const QColor second = ColourAt(row, 1, look.accent);
    QImage image(row.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSize size = row.size;
    const QRectF whole(0, 0, size.width(), size.height());
    const qreal shortSide = qMin(size.width(), size.height());

    if (row.kind == QLatin1String("glyph")) {
        DrawGlyph(painter, glyphDir, row.argument, ink, Square(size, 0));
    } else if (row.kind == QLatin1String("tile")) {
        const qreal radius = shortSide / 5.0;
        const QColor fill = ColourAt(row, 1, look.fill);
        painter.setPen(QPen(fill.darker(110), 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        // On a light opaque tile the glyph takes the accent colour.
        DrawGlyph(painter, glyphDir, row.argument,
                  fill.lightness() > 160 && fill.alpha() == 255 ? look.accent : ink,
                  Square(size, shortSide / 5.0));
    } else if (row.kind == QLatin1String("button")) {
        const qreal radius = qMin(shortSide / 2.0, 6.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(second);
        painter.drawRoundedRect(whole, radius, radius);
        if (!row.argument.isEmpty())
            DrawText(painter, row.argument, QColor("#FFFFFF"), whole.adjusted(4, 0, -4, 0), size.height() * 0.45);
    } else if (row.kind == QLatin1String("round")) {
        // The hover ("Dark") face is brighter, whatever the colours given.
        const QColor face = QFileInfo(path).completeBaseName().endsWith(QLatin1String("Dark"))
                                ? second.lighter(120)
                                : second;
        const QRectF disc = Square(size, 1.0);
        QLinearGradient light(disc.topLeft(), disc.bottomLeft());
        light.setColorAt(0, face.lighter(125));
        light.setColorAt(1, face.darker(115));
        painter.setPen(QPen(face.darker(130), 1.0));
        painter.setBrush(light);
        painter.drawEllipse(disc);
    } else if (row.kind == QLatin1String("frame")) {
        const qreal radius = qMin(shortSide / 2.0, 6.0);
        painter.setPen(QPen(second, qMax(1.0, shortSide / 30.0)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(whole.adjusted(1, 1, -1, -1), radius, radius);
    } else if (row.kind == QLatin1String("mark")) {
        const QRectF box = Square(size, shortSide / 8.0);
        const bool radio = row.argument == QLatin1String("on") || row.argument == QLatin1String("off");
        painter.setPen(QPen(ink, qMax(1.0, shortSide / 12.0)));
        painter.setBrush(Qt::NoBrush);
        if (radio)
            painter.drawEllipse(box);
        else
            painter.drawRoundedRect(box, shortSide / 8.0, shortSide / 8.0);
        const QRectF inner = box.adjusted(box.width() / 4, box.height() / 4, -box.width() / 4, -box.height() / 4);
        painter.setPen(QPen(second, qMax(1.5, shortSide / 8.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (row.argument == QLatin1String("checked")) {
            QPainterPath tick;
            tick.moveTo(inner.left(), inner.center().y());
            tick.lineTo(inner.center().x() - inner.width() / 8, inner.bottom());
            tick.lineTo(inner.right(), inner.top());
            painter.drawPath(tick);
        } else if (row.argument == QLatin1String("partial")) {
            painter.drawLine(QPointF(inner.left(), inner.center().y()), QPointF(inner.right(), inner.center().y()));
        } else if (row.argument == QLatin1String("on")) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(second);
            painter.drawEllipse(inner);
        }
    } else if (row.kind == QLatin1String("slider")) {
        const bool on = row.argument.endsWith(QLatin1String("-on"));
        if (row.argument.startsWith(QLatin1String("track"))) {
            const qreal radius = size.height() / 2.0;
            painter.setPen(Qt::NoPen);
            painter.setBrush(on ? second : QColor(150, 150, 150, 200));
            painter.drawRoundedRect(whole, radius, radius);
        } else {
            // The knob: white with a rim of the track's colour; on, a tick.
            const QColor rim = on ? second : QColor(150, 150, 150);
            const QRectF knob = Square(size, 0).adjusted(1, 1, -1, -1);
            painter.setPen(QPen(rim, qMax(1.0, shortSide / 11.0)));
            painter.setBrush(QColor("#FFFFFF"));
            painter.drawEllipse(knob);
            if (on) {
                const QRectF inner = knob.adjusted(knob.width() * 0.28, knob.height() * 0.3, -knob.width() * 0.28,
                                                   -knob.height() * 0.3);
                painter.setPen(QPen(second, qMax(1.5, shortSide / 9.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                QPainterPath tick;
                tick.moveTo(inner.left(), inner.center().y());
                tick.lineTo(inner.center().x() - inner.width() / 8, inner.bottom());
                tick.lineTo(inner.right(), inner.top());
                painter.drawPath(tick);
            }
        }
    } else if (row.kind == QLatin1String("line")) {
        painter.fillRect(whole, ink);
    } else if (row.kind == QLatin1String("gradient")) {
        QLinearGradient gradient(0, 0, 0, size.height());
        gradient.setColorAt(0, ColourAt(row, 0, look.back));
        gradient.setColorAt(1, ColourAt(row, 1, look.back.darker(130)));
        painter.fillRect(whole, gradient);
    } else if (row.kind == QLatin1String("text")) {
        DrawText(painter, row.argument, ink, whole, size.height() * 0.8);
    } else if (row.kind == QLatin1String("splash")) {
        QLinearGradient gradient(0, 0, 0, size.height());
        gradient.setColorAt(0, ColourAt(row, 0, look.back));
        gradient.setColorAt(1, ColourAt(row, 1, look.back.darker(140)));
        painter.fillRect(whole, gradient);
        DrawText(painter, row.argument, look.ink.lightness() > 128 || look.back.lightness() < 128 ? QColor("#FFFFFF")
                                                                                                 : QColor("#1A1A1A"),
                 whole.adjusted(0, 0, 0, -size.height() / 3.0), size.height() / 6.0);
    } else if (row.kind == QLatin1String("blank")) {
    } else if (row.kind == QLatin1String("spinner")) {
        // Twelve spokes, the bright one moving on per frame.
        const QPointF centre = whole.center();
        const qreal outer = shortSide / 2.0 - 1, inner = outer / 2.0;
        for (int spoke = 0; spoke < 12; ++spoke) {
            QColor colour = second;
            colour.setAlphaF(0.25 + 0.75 * (((spoke - frame * 12 / frames) % 12 + 12) % 12) / 11.0);
            painter.setPen(QPen(colour, qMax(1.5, shortSide / 12.0), Qt::SolidLine, Qt::RoundCap));
            const qreal angle = spoke * M_PI / 6.0;
            painter.drawLine(centre + QPointF(std::cos(angle) * inner, std::sin(angle) * inner),
                             centre + QPointF(std::cos(angle) * outer, std::sin(angle) * outer));
        }
    } else if (row.kind == QLatin1String("runner")) {
        // A bar running across a grey strip.
        painter.fillRect(whole, QColor("#C8C8C8"));
        const qreal width = size.width() / 5.0;
        const qreal x = (size.width() + width) * frame / frames - width;
        painter.fillRect(QRectF(x, 0, width, size.height()), second);
    } else {
        Fail(QStringLiteral("line %1: unknown kind %2").arg(row.line).arg(row.kind));
    }
    painter.end();
    return image;
}

void MakeAnimation(const Row &row, const QString &path, const QString &glyphDir, const QString &target,
                   const QString &convert)
{
    QTemporaryDir frames;
    if (!frames.isValid())
        Fail(QStringLiteral("no temporary folder for the frames of %1").arg(path));
    const int count = row.argument.isEmpty() ? 12 : row.argument.toInt();
    if (count < 2)
        Fail(QStringLiteral("line %1: an animation needs two frames at least").arg(row.line));
    // Without dithering the colour reduction of the GIF writer is quick and
    // the few flat colours of a frame come out exact.
    QStringList arguments{QStringLiteral("+dither"), QStringLiteral("-delay"), QStringLiteral("8"), QStringLiteral("-loop"), QStringLiteral("0"),
                          QStringLiteral("-dispose"), QStringLiteral("Background")};
    for (int frame = 0; frame < count; ++frame) {
        const QString name = frames.filePath(QStringLiteral("frame%1.png").arg(frame, 3, 10, QLatin1Char('0')));
        if (!DrawPicture(row, path, glyphDir, frame, count).save(name, "PNG"))
            Fail(QStringLiteral("cannot write %1").arg(name));
        arguments << name;
    }
    arguments << target;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(convert, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        Fail(QStringLiteral("convert could not assemble %1").arg(path));
}

QList<Row> ReadTable(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        Fail(QStringLiteral("cannot read %1").arg(fileName));
    QList<Row> rows;
    int number = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        ++number;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (fields.size() != 4)
            Fail(QStringLiteral("line %1: four tab-separated fields expected").arg(number));
        Row row;
        row.line = number;
        row.path = fields.at(0);
        const int colon = fields.at(1).indexOf(QLatin1Char(':'));
        row.kind = colon < 0 ? fields.at(1) : fields.at(1).left(colon);
        row.argument = colon < 0 ? QString() : fields.at(1).mid(colon + 1);
        const QStringList size = fields.at(2).split(QLatin1Char('x'));
        bool wide = false, high = false;
        if (size.size() == 2)
            row.size = QSize(size.at(0).toInt(&wide), size.at(1).toInt(&high));
        if (!wide || !high || row.size.width() < 1 || row.size.height() < 1 || row.size.width() > 4096
            || row.size.height() > 4096)
            Fail(QStringLiteral("line %1: bad size %2").arg(number).arg(fields.at(2)));
        if (fields.at(3) != QLatin1String("-")) {
            for (const QString &colour : fields.at(3).split(QLatin1Char(','))) {
                // "-" keeps the theme's colour at that place.
                if (colour.trimmed() == QLatin1String("-")) {
                    row.colours << QColor();
                    continue;
                }
                const QColor value(colour.trimmed());
                if (!value.isValid())
                    Fail(QStringLiteral("line %1: bad colour %2").arg(number).arg(colour));
                row.colours << value;
            }
        }
        rows << row;
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        Fail(QStringLiteral("usage: mkpictures TABLE GLYPH_DIR FONT OUT_DIR CONVERT"));
    const QString glyphDir = args.at(2);
    if (QFontDatabase::addApplicationFont(args.at(3)) < 0)
        Fail(QStringLiteral("cannot load the font %1").arg(args.at(3)));
    const QDir out(args.at(4));
    const QString convert = args.at(5);

    QSet<QString> seen;
    QStringList written;
    for (const Row &row : ReadTable(args.at(1))) {
        const QStringList paths = ExpandBraces(row.path);
        if (paths.isEmpty())
            Fail(QStringLiteral("line %1: unbalanced braces").arg(row.line));
        for (const QString &path : paths) {
            if (path.contains(QLatin1String("..")) || path.startsWith(QLatin1Char('/')))
                Fail(QStringLiteral("line %1: %2 leaves the picture folder").arg(row.line).arg(path));
            if (seen.contains(path))
                Fail(QStringLiteral("line %1: %2 is listed twice").arg(row.line).arg(path));
            seen.insert(path);
            const QString target = out.filePath(QStringLiteral("pictures/") + path);
            QDir().mkpath(QFileInfo(target).path());
            const bool animated = path.endsWith(QLatin1String(".gif"));
            if (animated != (row.kind == QLatin1String("spinner") || row.kind == QLatin1String("runner")))
                Fail(QStringLiteral("line %1: %2 and kind %3 do not match").arg(row.line).arg(path, row.kind));
            if (animated)
                MakeAnimation(row, path, glyphDir, target, convert);
            else if (!DrawPicture(row, path, glyphDir).save(target, "PNG"))
                Fail(QStringLiteral("cannot write %1").arg(target));
            written << path;
        }
    }

    // The collection file, written last so that it is newer than every
    // picture it names.
    written.sort();
    QFile qrc(out.filePath(QStringLiteral("sx_pictures.qrc")));
    if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        Fail(QStringLiteral("cannot write %1").arg(qrc.fileName()));
    QTextStream stream(&qrc);
    stream << "<RCC>\n  <qresource prefix=\"/images\">\n";
    for (const QString &path : written) {
        QString escaped = path.toHtmlEscaped();
        stream << "    <file alias=\"" << escaped << "\">pictures/" << escaped << "</file>\n";
    }
    stream << "  </qresource>\n</RCC>\n";
    return 0;
}
