#pragma once

#include <QRectF>
#include <QWidget>

// The home header's title: the lower-case product word with the two dots of the product name
// over its last letter.
class Wordmark : public QWidget {
    Q_OBJECT
public:
    explicit Wordmark(QWidget* parent = nullptr);

    // The two dots of a text W wide and H high at display scale `scale`: their centre line is
    // W − 6.75 snapped to half device pixels, their top H/2 − 13.
    struct Dots {
        QRectF left;
        QRectF right;
    };
    static Dots dots(double width, double height, double scale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont font_;
};
