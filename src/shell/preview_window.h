#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

// The large view of one picture: a titled black window with the picture scaled to fit. It
// hides when it loses the activation; closing it only hides it.
class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    // The content size for a picture on a screen area: at most 80 % of the area in either
    // direction, the aspect kept, a small picture enlarged up to that limit.
    static QSizeF contentSize(QSize picture, const QRectF& area);

    void setPicture(QImage picture);
    const QImage& picture() const { return picture_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
