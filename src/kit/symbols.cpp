/*
 * Turns named SVG resources into images of one colour and keeps them in a shared cache.
 * Symbols::image() does the work: it checks the name, looks for a kept drawing and otherwise
 * renders and recolours the SVG. Symbols::icon() and SymbolView both go through it, and SymbolView
 * passes the ratio of the device it paints on, so the drawing matches that device's pixels.
 */
#include "kit/symbols.h"

#include <QCache>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <climits>
#include <cmath>

namespace {

QString resource(const QString& name) {
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

} // namespace

bool Symbols::has(const QString& name) {
    return !name.isEmpty() && QFile::exists(resource(name));
}

QImage Symbols::image(const QString& name, double side, const QColor& colour, double pixelRatio) {
    if (!has(name))
        return QImage();
    // Parsing and drawing the SVG costs far more than a paint may: hover animations repaint
    // every frame. Each drawing is kept, keyed by everything that changes its pixels.
    static QMutex guard;
    // The cost of an entry is its size in bytes, so the limit is 8 MiB of pixel data; a square of
    // 44 pixels costs 44 * 44 * 4 = 7744.
    static QCache<QString, QImage> drawings(8 << 20);
    const QString key = name + u'|' + QString::number(side) + u'|' +
                        QString::number(colour.rgba64(), 16) + u'|' + QString::number(pixelRatio);
    // Held until the return, so a kept drawing is copied before another thread's insert can evict
    // it.
    const QMutexLocker lock(&guard);
    if (const QImage* kept = drawings.object(key))
        return *kept;
    QSvgRenderer renderer(resource(name));
    if (!renderer.isValid())
        return QImage();
    // Rounded up to whole pixels: a side of 15 at ratio 1.25 is 18.75 and becomes 19. At least 1,
    // since an empty image cannot be painted on.
    const int pixels = std::max(1, int(std::ceil(side * pixelRatio)));
    QImage drawn(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    // The icons are drawn in one colour: keep their coverage, take the colour given.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(drawn.rect(), colour);
    painter.end();
    drawn.setDevicePixelRatio(pixelRatio);
    // The cache owns the new QImage, which shares its pixels with drawn. QCache deletes an entry
    // that costs more than the whole limit at once, so drawn is returned and not the cached
    // object.
    drawings.insert(key, new QImage(drawn), int(std::min<qsizetype>(drawn.sizeInBytes(), INT_MAX)));
    return drawn;
}

double Symbols::ratio(const QPainter& painter) {
    // painter.device() can be the widget while the engine draws into another device, so the engine
    // is asked first.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device =
        engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

QIcon Symbols::icon(const QString& name, const QColor& colour) {
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QIcon made;
    for (const int side : {16, 22})
        made.addPixmap(QPixmap::fromImage(image(name, side, colour, ratio)));
    return made;
}

SymbolView::SymbolView(QString name, double pointSize, QWidget* parent)
    : QWidget(parent), name_(std::move(name)), size_(pointSize) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    // The size depends on size_ alone, so a new name needs a repaint but no new layout.
    update();
}

// An invalid colour, which is also the initial value, brings back the foreground role's colour.
void SymbolView::setColour(const QColor& colour) {
    colour_ = colour;
    update();
}

QSize SymbolView::sizeHint() const {
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
    const QColor colour = colour_.isValid() ? colour_ : palette().color(foregroundRole());
    QPainter painter(this);
    const QImage drawn = Symbols::image(name_, size_, colour, Symbols::ratio(painter));
    if (drawn.isNull())
        return;
    // Centred by its size in device-independent pixels: 19 pixels at ratio 1.25 count as 15.2.
    const QSizeF shown = drawn.deviceIndependentSize();
    painter.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                      drawn);
}
