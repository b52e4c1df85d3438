/*
 * Shows the thumbnail of one picture, or a placeholder with a symbol, cut to a rounded rectangle.
 * The widget keeps only the picture's id: each paint looks the image up again through image() and
 * hands it to draw(). Both of these are static and take what they need as arguments, so they also
 * work without a Thumb.
 */
#include "kit/thumb.h"

#include "controller/studio.h"
#include "kit/ink.h"
#include "kit/symbols.h"

#include <QPainter>
#include <QPainterPath>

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

void Thumb::draw(QPainter& painter, const QRectF& frame, const QImage& picture, double radius,
                 bool dark, double pixelRatio) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);

    if (!picture.isNull()) {
        // Scaled to fill, aspect kept, centred; the overflow is cut off.
        painter.setClipPath(shape, Qt::IntersectClip);
        // A picture of 1600 x 900 in a frame of 100 x 100 becomes 177.8 x 100, and the clip cuts
        // 38.9 from either side.
        const QSizeF size =
            QSizeF(picture.size()).scaled(frame.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(frame.center().x() - size.width() / 2,
                            frame.center().y() - size.height() / 2, size.width(), size.height());
        painter.drawImage(target, picture);
    } else {
        // Filled without a clip: every cell of a list's first frame is a placeholder.
        painter.fillPath(shape, Ink::faded(Ink::secondary(dark), 0.1));
        // Half the shorter side of the frame, but no more than 18: a side of 24 gives 12, a side
        // of 60 gives 18.
        const double side = std::min(18.0, std::min(frame.width(), frame.height()) * 0.5);
        const QImage brush = Symbols::image(QStringLiteral("paintbrush.pointed"), side,
                                            Ink::secondary(dark), pixelRatio);
        const QSizeF drawn = brush.deviceIndependentSize();
        painter.drawImage(QPointF(frame.center().x() - drawn.width() / 2,
                                  frame.center().y() - drawn.height() / 2),
                          brush);
    }
    // Drops the clip before the border is drawn, so that the clip's edge does not cut into the
    // line. The second save and restore then keep pen and brush from reaching the caller.
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The border lies inside the shape.
    const double inset = 0.25;
    // A pen of 0.5 on a path set in by 0.25 covers just the outermost 0.5 of the frame.
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.setPen(QPen(Ink::faded(Ink::primary(dark), 0.065), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(border);
    painter.restore();
}
