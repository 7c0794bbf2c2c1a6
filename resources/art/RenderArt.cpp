// Build step: renders the project's SVG artwork into the PNGs the windows load
// from :/image/Res/<name>.png, and writes the resource file that lists them.
//
//   quillmere-render-art <art.list> <svg folder> <output folder>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace {

struct Picture
{
    QString svg, name;
    int width = 0, height = 0;
    bool disabled = false;
    bool keepShape = false; // scaled evenly and centred instead of stretched
};

bool parseLine(const QString &line, Picture &out)
{
    const QStringList fields = line.split(QLatin1Char('|'));
    if (fields.size() < 4 || fields.size() > 5)
        return false;
    bool okW = false, okH = false;
    out.svg = fields[0].trimmed();
    out.name = fields[1].trimmed();
    out.width = fields[2].trimmed().toInt(&okW);
    out.height = fields[3].trimmed().toInt(&okH);
    const QString mode = fields.size() == 5 ? fields[4].trimmed() : QString();
    out.disabled = mode == QLatin1String("disabled");
    out.keepShape = mode == QLatin1String("fit");
    if (fields.size() == 5 && !out.disabled && !out.keepShape)
        return false;
    return okW && okH && out.width > 0 && out.height > 0 && out.width <= 4096 && out.height <= 4096
        && !out.svg.isEmpty() && !out.name.isEmpty() && !out.name.contains(QLatin1Char('/'));
}

constexpr int kFitMargin = 2;

// The part of the view box that the drawing paints, found on a rendering at
// four times its size.
QRectF paintedPart(QSvgRenderer &svg)
{
    const QRectF box = svg.viewBoxF();
    constexpr int kScale = 4;
    QImage probe((box.size() * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    probe.fill(Qt::transparent);
    {
        QPainter painter(&probe);
        svg.render(&painter);
    }
    int left = probe.width(), top = probe.height(), right = -1, bottom = -1;
    for (int y = 0; y < probe.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(probe.constScanLine(y));
        for (int x = 0; x < probe.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return box;
    return QRectF(box.x() + double(left) / kScale, box.y() + double(top) / kScale, double(right - left + 1) / kScale,
                  double(bottom - top + 1) / kScale);
}

bool render(const Picture &p, const QString &svgDir, const QString &outDir)
{
    QSvgRenderer svg(svgDir + QLatin1Char('/') + p.svg);
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(p.svg));
        return false;
    }
    QImage image(p.width, p.height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Disabled controls show the same picture at a quarter of its strength.
    if (p.disabled)
        painter.setOpacity(0.25);
    QRectF target(0, 0, p.width, p.height);
    if (p.keepShape) {
        // A round dial stays round in a box of another shape, and the space
        // a drawing leaves around itself for its own page is not kept.
        svg.setViewBox(paintedPart(svg));
        const QSizeF room(p.width - 2 * kFitMargin, p.height - 2 * kFitMargin);
        const QSizeF drawn = svg.viewBoxF().size().scaled(room, Qt::KeepAspectRatio);
        target = QRectF(QPointF((p.width - drawn.width()) / 2, (p.height - drawn.height()) / 2), drawn);
    }
    svg.render(&painter, target);
    painter.end();
    const QString path = outDir + QStringLiteral("/Res/") + p.name + QStringLiteral(".png");
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Text in the artwork needs fonts, which need a GUI application; no window
    // is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: quillmere-render-art <art.list> <svg folder> <output folder>\n");
        return 2;
    }
    const QString listPath = QString::fromLocal8Bit(argv[1]);
    const QString svgDir = QString::fromLocal8Bit(argv[2]);
    const QString outDir = QString::fromLocal8Bit(argv[3]);

    QFile list(listPath);
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(listPath));
        return 1;
    }
    QDir().mkpath(outDir + QStringLiteral("/Res"));

    QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/image\">\n");
    int lineNumber = 0;
    bool ok = true;
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        Picture p;
        if (!parseLine(line, p)) {
            std::fprintf(stderr, "%s:%d: not <svg> | <name> | <width> | <height> [| disabled | fit]\n",
                         qPrintable(listPath), lineNumber);
            ok = false;
            continue;
        }
        if (!render(p, svgDir, outDir)) {
            ok = false;
            continue;
        }
        const QString file = QStringLiteral("Res/") + p.name + QStringLiteral(".png");
        qrc += QStringLiteral("    <file>") + file.toHtmlEscaped() + QStringLiteral("</file>\n");
    }
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");
    if (!ok)
        return 1;

    QSaveFile out(outDir + QStringLiteral("/art.qrc"));
    if (!out.open(QIODevice::WriteOnly) || out.write(qrc.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "cannot write the resource list\n");
        return 1;
    }
    return 0;
}
