#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <optional>

class Studio;
class Thumb;

// The guide picture in the draft's header. Pasted bytes are decoded once per draft, off the GUI
// thread, and shown when they arrive; a stored picture comes from the thumbnail cache.
class GuideArtwork : public QWidget {
    Q_OBJECT
public:
    explicit GuideArtwork(Studio& studio, QWidget* parent = nullptr);

    void refresh();
    // The decoded pasted picture; null before it arrives, for a stored guide, or when it
    // could not be decoded.
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> decode(QByteArray bytes, QUuid token);

    QPointer<Studio> studio_;
    Thumb* thumb_;
    std::optional<QUuid> decoded_;
    QImage image_;
};
