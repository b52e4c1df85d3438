/*
 * Shows the guide picture of the draft in a small rounded frame. refresh() sends a stored picture
 * to the child thumbnail and pasted bytes to decode(), whose result paintEvent() draws. The
 * draft's token, kept in decoded_, ties the two together: it stops a second decoding of the same
 * draft and rejects a result that comes too late.
 */
#include "screens/creation/guide_artwork.h"

#include "controller/background.h"
#include "controller/studio.h"
#include "kit/ink.h"
#include "kit/thumb.h"
#include "model/photo.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double radius = 11;
constexpr int edge = 340;
constexpr qint64 inputLimit = 32 * 1024 * 1024;
} // namespace

GuideArtwork::GuideArtwork(Studio& studio, QWidget* parent)
    : QWidget(parent), studio_(&studio), thumb_(new Thumb(studio, std::nullopt, 9, false, this)) {
    setFixedSize(106, 72);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    thumb_->hide();
    refresh();
}

void GuideArtwork::refresh() {
    if (!studio_)
        return;
    const ArtInput& input = studio_->artInput;
    const Picture* saved = input.guide ? input.guide->picture() : nullptr;
    thumb_->setVisible(saved != nullptr);
    thumb_->setID(saved ? std::optional(saved->id) : std::nullopt);

    const QByteArray* pasted = input.guide ? input.guide->data() : nullptr;
    if (!pasted) {
        // Forgetting the token also disowns a decoding still under way: its result no longer
        // matches and is dropped.
        decoded_.reset();
        image_ = QImage();
        update();
        return;
    }
    // Every keystroke refreshes the screen; the picture belongs to the draft, not to a refresh.
    if (decoded_ == input.token)
        return;
    // Noted before the decoding starts, so that refreshes during it return early and decode() has
    // something to compare with.
    decoded_ = input.token;
    image_ = QImage();
    update();
    decode(*pasted, input.token);
}

// Both arguments are taken by value, because the coroutine goes on after refresh() has returned
// and the draft may have changed by then.
QCoro::Task<void> GuideArtwork::decode(QByteArray bytes, QUuid token) {
    QPointer<GuideArtwork> self(this);
    QImage made;
    try {
        auto decoding = inBackground([bytes] { return Photo::decode(bytes, edge, inputLimit); });
        made = co_await std::move(decoding);
    } catch (...) {
        // Undecodable: the frame stays empty.
    }
    // During the wait the widget may have been destroyed or the draft replaced, so `self` is
    // tested before any member is touched.
    if (!self || self->decoded_ != token)
        co_return;
    self->image_ = made;
    self->update();
}

void GuideArtwork::resizeEvent(QResizeEvent*) {
    thumb_->setGeometry(rect());
}

void GuideArtwork::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, Ink::faded(Ink::primary(Ink::isDark(palette())), 0.05));
    if (image_.isNull())
        return;
    painter.setClipPath(shape);
    // Aspect fill: the frame cuts what overhangs.
    const QSizeF picture = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The offsets are zero or negative. A square picture in the 106 × 72 frame is scaled to 106 ×
    // 106 and starts at y = (72 − 106) / 2 = −17, losing 17 pixels above and below.
    const QRectF target((width() - picture.width()) / 2, (height() - picture.height()) / 2,
                        picture.width(), picture.height());
    painter.drawImage(target, image_);
}
