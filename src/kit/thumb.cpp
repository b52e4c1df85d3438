#include "kit/thumb.h"

#include "controller/studio.h"
#include "kit/ink.h"
#include "kit/symbols.h"

#include <QCache>
#include <QCoreApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

Thumb::Thumb(Studio& studio, std::optional<QString> id, double radius, bool large, QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(std::move(id)), radius_(radius), large_(large) {}

void Thumb::setID(std::optional<QString> id) {
    if (id == id_)
        return;
    id_ = std::move(id);
    update();
}

QImage Thumb::image(Studio& studio, const std::optional<QString>& id, bool large) {
    if (!id)
        return QImage();
    // The pictures in the state come first, and the removed ones are searched only when that finds
    // nothing. The list of removed pictures is itself optional and may be absent.
    std::optional<Picture> shown = studio.state.picture(id);
    if (!shown && studio.state.removed) {
        for (const RemovedPicture& removed : *studio.state.removed) {
            if (removed.picture.id == *id) {
                shown = removed.picture;
                break;
            }
        }
    }
    if (!shown)
        return QImage();
    return studio.thumbs.image(QUrl::fromLocalFile(studio.files.url(*shown)), large);
}

void Thumb::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // studio_ is a QPointer and turns null when the Studio is destroyed; the placeholder is then
    // drawn.
    draw(painter, QRectF(rect()), studio_ ? image(*studio_, id_, large_) : QImage(), radius_,
         Ink::isDark(palette()), Symbols::ratio(painter));
}

namespace {

// Filled without a clip: every cell of a list's first frame is a placeholder.
void drawFill(QPainter& painter, const QRectF& frame, double radius, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    painter.fillPath(shape, Ink::faded(Ink::secondary(dark), 0.1));
    painter.restore();
}

QImage brushFor(const QRectF& frame, bool dark, double pixelRatio) {
    const double side = std::min(18.0, std::min(frame.width(), frame.height()) * 0.5);
    return Symbols::image(QStringLiteral("paintbrush.pointed"), side, Ink::secondary(dark),
                          pixelRatio);
}

// The brush stays a layer of its own, drawn where the frame's centre falls.
void drawBrush(QPainter& painter, const QRectF& frame, const QImage& brush) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF drawn = brush.deviceIndependentSize();
    painter.drawImage(
        QPointF(frame.center().x() - drawn.width() / 2, frame.center().y() - drawn.height() / 2),
        brush);
    painter.restore();
}

void drawBorder(QPainter& painter, const QRectF& frame, double radius, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the shape.
    const double inset = 0.25;
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.setPen(QPen(Ink::faded(Ink::primary(dark), 0.065), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    painter.restore();
}

// Device pixels kept around a frame in its layers: a pen this thin is drawn one device pixel
// wide, and its antialiasing reaches past the frame's edge.
constexpr int margin = 1;

// Everything the layers' pixels depend on. Moved by whole device pixels a drawing keeps its
// pixels; the fraction of a pixel the frame starts at changes them.
struct LayersKey {
    double width, height; // device pixels
    double phaseX, phaseY;
    double scale; // device pixels per point
    double radius;
    double pixelRatio;
    bool dark;
    bool operator==(const LayersKey&) const = default;
};

size_t qHash(const LayersKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.width, key.height, key.phaseX, key.phaseY, key.scale, key.radius,
                      key.pixelRatio, key.dark);
}

// A placeholder's fill and border, each drawn once on its own, and its brush. Blended one after
// the other, as the strokes are, they give the strokes' pixels; flattened into one image they
// would not, each blend rounding on its own.
struct Layers {
    QImage fill;
    QImage brush;
    QImage border;
    QPointF at; // where the layers go, in the painter's coordinates
};

// The whole device pixel a coordinate lies in and the fraction past it, a coordinate a hair
// off a whole pixel counting as on it.
std::pair<double, double> split(double device) {
    const double whole = std::round(device);
    if (std::abs(device - whole) < 1e-6)
        return {whole, 0.0};
    return {std::floor(device), device - std::floor(device)};
}

// The layers of a placeholder, or none where blending images cannot stand in for the strokes.
std::optional<Layers> layersFor(const QPainter& painter, const QRectF& frame, double radius,
                                bool dark, double pixelRatio) {
    // Every cell of a list's first frame is a placeholder, and the antialiased strokes cost far
    // more than blending their pixels. The layers are kept for the GUI thread alone. A vector
    // device keeps the strokes; partial opacity and other compositions round otherwise than the
    // strokes do.
    const QPaintEngine* engine = painter.paintEngine();
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || !engine ||
        engine->type() != QPaintEngine::Raster || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return std::nullopt;
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    if (device.type() > QTransform::TxScale || scale <= 0 || device.m22() != scale)
        return std::nullopt;
    const QPointF corner = device.map(frame.topLeft());
    const auto [x, phaseX] = split(corner.x());
    const auto [y, phaseY] = split(corner.y());
    const LayersKey key{frame.width() * scale,
                        frame.height() * scale,
                        phaseX,
                        phaseY,
                        scale,
                        radius,
                        pixelRatio,
                        dark};
    if (!(key.width > 0 && key.height > 0 && key.width <= 2048 && key.height <= 2048))
        return std::nullopt;
    const QPointF at = device.inverted().map(QPointF(x - margin, y - margin));

    // The sizes in use are few: a grid's tiles, a row's thumb, the board's covers, at the
    // fractions of a pixel their columns start at; the least used go first.
    static QCache<LayersKey, Layers> kept(16 << 20);
    if (const Layers* found = kept.object(key))
        return Layers{found->fill, found->brush, found->border, at};
    const QSize pixels(int(std::ceil(phaseX + key.width)) + 2 * margin,
                       int(std::ceil(phaseY + key.height)) + 2 * margin);
    const QRectF inside(QPointF(margin + phaseX, margin + phaseY) / scale, frame.size());
    const auto layer = [&](const auto& paint) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter onto(&image);
        paint(onto);
        return image;
    };
    Layers made{layer([&](QPainter& onto) { drawFill(onto, inside, radius, dark); }),
                brushFor(frame, dark, pixelRatio),
                layer([&](QPainter& onto) { drawBorder(onto, inside, radius, dark); }), at};
    const qsizetype bytes = made.fill.sizeInBytes() + made.border.sizeInBytes();
    kept.insert(key, new Layers(made), int(std::min<qsizetype>(bytes, INT_MAX)));
    return made;
}

} // namespace

void Thumb::draw(QPainter& painter, const QRectF& frame, const QImage& picture, double radius,
                 bool dark, double pixelRatio) {
    if (picture.isNull()) {
        if (const std::optional<Layers> layers =
                layersFor(painter, frame, radius, dark, pixelRatio)) {
            painter.drawImage(layers->at, layers->fill);
            drawBrush(painter, frame, layers->brush);
            painter.drawImage(layers->at, layers->border);
            return;
        }
        drawFill(painter, frame, radius, dark);
        drawBrush(painter, frame, brushFor(frame, dark, pixelRatio));
    } else {
        // Scaled to fill, aspect kept, centred; the overflow is cut off.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(frame, radius, radius);
        painter.setClipPath(shape, Qt::IntersectClip);
        const QSizeF size =
            QSizeF(picture.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(frame.center().x() - size.width() / 2,
                            frame.center().y() - size.height() / 2, size.width(), size.height());
        painter.drawImage(target, picture);
        painter.restore();
    }
    drawBorder(painter, frame, radius, dark);
}
