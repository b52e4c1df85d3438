#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QPainter;
class Studio;

// A picture's thumbnail from the profile's shared cache, filling the widget, clipped to a
// rounded rectangle. A picture in the in-app trash keeps its thumbnail; without a picture, or
// when its file cannot be read, a placeholder shows. A failure is not remembered: the next
// painting tries again.
class Thumb : public QWidget {
    Q_OBJECT
public:
    Thumb(Studio& studio, std::optional<QString> id, double radius, bool large,
          QWidget* parent = nullptr);

    void setID(std::optional<QString> id);
    const std::optional<QString>& id() const { return id_; }

    // What a thumb of `id` shows: the cached rendition, or a null image for the placeholder.
    static QImage image(Studio& studio, const std::optional<QString>& id, bool large);
    // Draws a thumb's picture, or its placeholder for a null image, into `frame`.
    static void draw(QPainter& painter, const QRectF& frame, const QImage& picture, double radius,
                     bool dark, double pixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<Studio> studio_;
    std::optional<QString> id_;
    double radius_;
    bool large_;
};
