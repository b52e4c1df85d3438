#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

// The system symbols of the screens, drawn from the Bootstrap icons compiled into the
// application (the table is symbols.txt beside this file).
namespace Symbols {
// Whether the symbol is in the table.
bool has(const QString& name);
// The symbol filling a square of `side` device-independent pixels, in one colour, at the
// given device pixel ratio. A null image for a name that is not in the table.
QImage image(const QString& name, double side, const QColor& colour, double pixelRatio = 1.0);
// The pixel ratio of what the painter draws on. A widget rendered into an image of another
// ratio than its screen's paints at the image's.
double ratio(const QPainter& painter);
// The symbol as the icon of a menu item, in one colour, at the screen's pixel ratio.
QIcon icon(const QString& name, const QColor& colour);
} // namespace Symbols

// One symbol at a point size, centred in its rectangle, in the colour of its foreground role
// unless a colour is set.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(QString name, double pointSize, QWidget* parent = nullptr);

    void setName(const QString& name);
    const QString& name() const { return name_; }
    void setColour(const QColor& colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double size_;
    QColor colour_;
};
