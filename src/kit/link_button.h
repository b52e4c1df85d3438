#pragma once

#include <QAbstractButton>

// The link style of the screens' secondary actions: the text, optionally after a symbol, in
// the palette's link colour, underlined under the pointer.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString& text, double pixelSize, QWidget* parent = nullptr);
    // A symbol before the text (leading) or after it.
    void setSymbol(const QString& name, bool leading = true);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    bool leading_ = true;
};
