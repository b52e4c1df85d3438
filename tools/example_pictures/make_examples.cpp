// Draws the eight built-in example pictures and writes them as <id>.jpg into the given folder.
// Every picture comes from a fixed random seed, so a run reproduces the committed files.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {
// The painters below place shapes mostly at fractions of W and H, but radii, pen widths and many
// offsets are plain pixels. Changing the size therefore moves things without scaling them.
constexpr int W = 2560;
constexpr int H = 1440;

// Stop positions run from 0 to 1 between top and bottom, not over the filled rectangle. Outside
// that span the end colours simply continue: with bottom = H * 0.6 (864), a last stop at 0.55 is
// reached at y = 475 and holds from there down.
QLinearGradient vertical(std::initializer_list<std::pair<double, QColor>> stops, double top = 0,
                         double bottom = H) {
    QLinearGradient g(0, top, 0, bottom);
    for (const auto& [at, colour] : stops)
        g.setColorAt(at, colour);
    return g;
}

// Fades from the given colour to the same colour at alpha 0, so the disc has no visible rim. It
// leaves the painter with no pen and with this gradient as its brush, so a caller has to set its
// own before drawing on.
void glow(QPainter& p, QPointF centre, double radius, QColor colour) {
    QRadialGradient g(centre, radius);
    QColor clear = colour;
    clear.setAlpha(0);
    g.setColorAt(0, colour);
    g.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(centre, radius, radius);
}

// Film grain, so that gradients do not band and the pictures look less synthetic.
void grain(QImage& image, QRandomGenerator& random, int amount) {
    for (int y = 0; y < image.height(); ++y) {
        // Reading a line as QRgb needs a 32-bit image format; main creates the image as
        // Format_RGB32.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // An amount of 5 draws 0 to 10 and shifts it to -5 to 5. One offset serves all three
            // channels, so the grain changes brightness and not hue, except where a channel is
            // clamped at 0 or 255.
            const int d = int(random.bounded(2 * amount + 1)) - amount;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                           qBound(0, qBlue(c) + d, 255));
        }
    }
}

void yoko(QPainter& p, QRandomGenerator& r) {
    p.fillRect(
        0, 0, W, H,
        vertical({{0, QColor(10, 8, 35)}, {0.55, QColor(48, 20, 80)}, {1, QColor(12, 10, 25)}}));
    glow(p, {W * 0.7, H * 0.5}, 900, QColor(255, 60, 160, 70));
    // Skyline: towers with lit windows.
    for (int layer = 0; layer < 3; ++layer) {
        const int shade = 18 + layer * 10;
        // Starting left of the picture lets the edge cut through the first tower instead of lining
        // up with it.
        int x = -40;
        while (x < W) {
            const int w = 90 + int(r.bounded(160));
            // Each nearer layer is 120 px lower, so the ones behind stay visible above it: heights
            // are 300 to 799 for layer 0 and 60 to 559 for layer 2.
            const int h = 300 + int(r.bounded(500)) - layer * 120;
            const int top = int(H * 0.78) - h;
            // The height H reaches far below the picture; the painter clips it and the street
            // later covers the foot of the towers.
            p.fillRect(x, top, w, H, QColor(shade, shade - 4, shade + 18));
            for (int wy = top + 20; wy < H * 0.76; wy += 26)
                for (int wx = x + 10; wx < x + w - 14; wx += 22)
                    if (r.bounded(100) < 28 - layer * 6)
                        p.fillRect(wx, wy, 10, 14,
                                   r.bounded(3) == 0 ? QColor(120, 220, 255)
                                                     : QColor(255, 214, 140));
            x += w + int(r.bounded(20));
        }
    }
    // Neon signs with their glow.
    const QColor neon[] = {QColor(255, 50, 150), QColor(40, 230, 255), QColor(255, 200, 60),
                           QColor(170, 90, 255)};
    for (int i = 0; i < 14; ++i) {
        const QColor c = neon[i % 4];
        // The left edge is at most W - 201 and the width at most 99, so a sign never leaves the
        // picture sideways. Its top stays above 0.70 H, so some of it shows above the street.
        const QRectF sign(r.bounded(W - 200), H * 0.35 + r.bounded(int(H * 0.35)),
                          40 + r.bounded(60), 120 + r.bounded(160));
        // The glow comes first, both to lie behind the sign and because it replaces the pen and
        // brush set next.
        glow(p, sign.center(), sign.height(), QColor(c.red(), c.green(), c.blue(), 60));
        p.setPen(QPen(c, 6));
        p.setBrush(QColor(c.red() / 4, c.green() / 4, c.blue() / 4));
        p.drawRoundedRect(sign, 8, 8);
        // The bars keep clear of the frame: a sign 120 px high gets three, at 22, 52 and 82 px
        // below its top.
        for (double y = sign.top() + 22; y < sign.bottom() - 12; y += 30)
            p.fillRect(QRectF(sign.left() + 12, y, sign.width() - 24, 12), c.lighter(130));
    }
    // Wet street with reflections.
    p.fillRect(0, int(H * 0.78), W, H,
               vertical({{0, QColor(25, 15, 40)}, {1, QColor(5, 5, 12)}}, H * 0.78, H));
    for (int i = 0; i < 160; ++i) {
        const QColor c = neon[r.bounded(4)];
        p.fillRect(QRectF(r.bounded(W), H * 0.8 + r.bounded(int(H * 0.2)), 30 + r.bounded(120), 3),
                   QColor(c.red(), c.green(), c.blue(), 90));
    }
}

void riff(QPainter& p, QRandomGenerator& r) {
    p.fillRect(0, 0, W, H,
               vertical({{0, QColor(250, 196, 170)},
                         {0.5, QColor(210, 170, 220)},
                         {1, QColor(120, 140, 200)}}));
    glow(p, {W * 0.3, H * 0.28}, 340, QColor(255, 250, 230, 255));
    // A checkered floor running to the horizon.
    const double horizon = H * 0.62;
    for (int row = 0; row < 14; ++row) {
        // The exponent makes rows thin at the horizon and deep in front, which gives the
        // perspective. Of the 547 px of floor the first row takes about 5 and the last about 68.
        // Each t1 equals the next row's t0, so rows meet without gaps.
        const double t0 = std::pow(row / 14.0, 1.8), t1 = std::pow((row + 1) / 14.0, 1.8);
        const double y0 = horizon + (H - horizon) * t0, y1 = horizon + (H - horizon) * t1;
        for (int col = -20; col < 20; ++col) {
            // Columns spread from the middle of the picture, 40 px wide at the horizon (t = 0) and
            // 300 px at the lower edge (t = 1). Sharing this function between both edges of a tile
            // keeps the vertical lines straight.
            const auto xAt = [&](double t, int c) { return W / 2.0 + c * (40 + 260 * t); };
            QPolygonF tile{{xAt(t0, col), y0},
                           {xAt(t0, col + 1), y0},
                           {xAt(t1, col + 1), y1},
                           {xAt(t1, col), y1}};
            p.setPen(Qt::NoPen);
            // For negative columns the remainder is -1 instead of 1, which still counts as true,
            // so the pattern carries on unbroken across the middle.
            p.setBrush((row + col) % 2 ? QColor(245, 240, 230) : QColor(60, 50, 90));
            p.drawPolygon(tile);
        }
    }
    // Floating spheres with their shadows.
    for (int i = 0; i < 7; ++i) {
        // The centre's y is 200 to 791 and the horizon lies at 892, so centres stay above the
        // floor while the largest spheres, with a radius of up to 169, can dip below it.
        const QPointF c(200 + r.bounded(W - 400), 200 + r.bounded(int(horizon) - 300));
        const double radius = 40 + r.bounded(130);
        // Moving the gradient's centre up and left by a third of the radius puts the highlight
        // there. The far rim is about 1.47 radii away from it, beyond the gradient's 1.3, and so
        // takes the darkest colour.
        QRadialGradient g(c - QPointF(radius / 3, radius / 3), radius * 1.3);
        const QColor base = QColor::fromHsv(int(r.bounded(360)), 120, 240);
        g.setColorAt(0, Qt::white);
        g.setColorAt(0.4, base);
        g.setColorAt(1, base.darker(260));
        p.setBrush(g);
        p.drawEllipse(c, radius, radius);
        p.setBrush(QColor(30, 20, 50, 70));
        // The shadow is a flat ellipse on the floor, 80 px to the right, away from the highlight.
        // Its depth is drawn separately and does not follow the sphere's height.
        p.drawEllipse(QPointF(c.x() + 80, horizon + 120 + r.bounded(200)), radius, radius / 5);
    }
    // A staircase leading into the sky.
    for (int s = 0; s < 9; ++s) {
        // Each step goes 70 px right and 70 px up and is a little darker, from 250 down to 186 in
        // red. The second rectangle, 14 px high, sits directly under the 36 px tread as its front
        // edge.
        p.setBrush(QColor(250 - s * 8, 245 - s * 8, 235 - s * 6));
        p.drawRect(QRectF(W * 0.62 + s * 70, horizon - 60 - s * 70, 220, 36));
        p.setBrush(QColor(150, 130, 170));
        p.drawRect(QRectF(W * 0.62 + s * 70, horizon - 24 - s * 70, 220, 14));
    }
}

void tape(QPainter& p, QRandomGenerator& r) {
    p.fillRect(0, 0, W, H, vertical({{0, QColor(214, 120, 60)}, {1, QColor(120, 50, 30)}}));
    // Stripes of a seventies wallpaper behind.
    const QColor stripes[] = {QColor(240, 180, 70, 90), QColor(200, 80, 40, 90),
                              QColor(110, 60, 40, 90)};
    for (int i = 0; i < 3; ++i)
        p.fillRect(0, 160 + i * 70, W, 50, stripes[i]);
    // The index c selects position, tilt and colours. The centres are 768 px apart and the bodies
    // 1040 px wide, so the second cassette overlaps the first.
    for (int c = 0; c < 2; ++c) {
        p.save();
        // From here the cassette is drawn in its own coordinates with the origin at its centre.
        // The save and restore around it keep the shift and tilt from adding up in the second
        // round.
        p.translate(W * (0.36 + c * 0.3), H * (0.55 - c * 0.08));
        // The tilt is -8 to -5 degrees for the first cassette and 6 to 9 for the second.
        p.rotate(-8 + c * 14 + r.bounded(4));
        const QRectF body(-520, -330, 1040, 660);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        // The offset applies in the rotated coordinates, so the shadow's direction turns with the
        // cassette.
        p.drawRoundedRect(body.translated(30, 36), 40, 40);
        p.setBrush(c ? QColor(230, 225, 210) : QColor(35, 35, 40));
        p.drawRoundedRect(body, 40, 40);
        p.setBrush(c ? QColor(90, 160, 200) : QColor(240, 190, 60));
        p.drawRoundedRect(QRectF(-440, -270, 880, 330), 16, 16);
        p.setBrush(QColor(250, 245, 230));
        p.drawRect(QRectF(-440, -270, 880, 110));
        p.setPen(QPen(QColor(200, 60, 50), 6));
        for (int line = 0; line < 3; ++line)
            p.drawLine(QPointF(-400, -240 + line * 30),
                       QPointF(300 - r.bounded(200), -240 + line * 30));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 20, 24));
        // Corner radii of 80 on a height of 160 make the ends of the window half circles. Its
        // middle is at y = -50, where the reels are centred.
        p.drawRoundedRect(QRectF(-300, -130, 600, 160), 80, 80);
        for (int reel = -1; reel <= 1; reel += 2) {
            const QPointF centre(reel * 190, -50);
            p.setBrush(QColor(90, 60, 40));
            p.drawEllipse(centre, 70 + c * 20, 70 + c * 20);
            p.setBrush(QColor(245, 245, 240));
            p.drawEllipse(centre, 38, 38);
            p.setBrush(QColor(20, 20, 24));
            for (int k = 0; k < 6; ++k) {
                // Six dots at steps of 60 degrees; 24 px out with a radius of 7 they reach 31 px
                // and stay inside the hub of 38.
                const double a = k * M_PI / 3;
                p.drawEllipse(centre + QPointF(std::cos(a) * 24, std::sin(a) * 24), 7, 7);
            }
        }
        p.setBrush(c ? QColor(200, 195, 180) : QColor(55, 55, 60));
        QPolygonF foot{{-330, 330}, {330, 330}, {280, 200}, {-280, 200}};
        p.drawPolygon(foot);
        p.restore();
    }
}

// Paints from far to near, reusing whatever pen and brush the last step left, so moving a block
// means checking which of them it relies on.
void court(QPainter& p, QRandomGenerator& r) {
    p.fillRect(0, 0, W, H,
               vertical({{0, QColor(70, 150, 230)}, {1, QColor(180, 220, 245)}}, 0, H * 0.5));
    // Rooftops of the city behind.
    for (int x = 0; x < W; x += 60 + int(r.bounded(140))) {
        const int h = 80 + int(r.bounded(240));
        p.fillRect(x, int(H * 0.42) - h, 200, h + 10,
                   QColor::fromHsv(20 + int(r.bounded(20)), 60, 150 + int(r.bounded(60))));
    }
    // The court, seen from above at an angle.
    const QPolygonF court{{-200, H}, {W + 200, H}, {W * 0.8, H * 0.4}, {W * 0.2, H * 0.4}};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 90, 50));
    p.drawPolygon(court);
    p.setBrush(QColor(40, 120, 90));
    p.drawPolygon(
        QPolygonF{{W * 0.15, H}, {W * 0.85, H}, {W * 0.7, H * 0.48}, {W * 0.3, H * 0.48}});
    p.setPen(QPen(QColor(250, 250, 245), 10));
    p.setBrush(Qt::NoBrush);
    // The same four corners as the filled field above, drawn again as a line; change both together
    // or the line leaves the edge of the field.
    p.drawPolygon(
        QPolygonF{{W * 0.15, H}, {W * 0.85, H}, {W * 0.7, H * 0.48}, {W * 0.3, H * 0.48}});
    p.drawLine(QPointF(W * 0.5, H * 0.48), QPointF(W * 0.5, H));
    // Centred halfway between the far line at 0.48 H and the near one at H, and half as high as it
    // is wide to look like a circle lying on the ground.
    p.drawEllipse(QPointF(W * 0.5, H * 0.74), 220, 110);
    // Hoop and backboard with a long shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 80));
    // The shadow starts at 0.5 H, where the pole drawn next ends, and widens towards the lower
    // right.
    p.drawPolygon(QPolygonF{
        {W * 0.52, H * 0.5}, {W * 0.53, H * 0.5}, {W * 0.95, H * 0.95}, {W * 0.9, H * 0.97}});
    p.setBrush(QColor(60, 60, 65));
    p.drawRect(QRectF(W * 0.515, H * 0.2, 22, H * 0.3));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(W * 0.47, H * 0.16, 260, 160));
    p.setPen(QPen(QColor(230, 80, 40), 10));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(W * 0.49, H * 0.2, 120, 80));
    p.drawEllipse(QPointF(W * 0.518, H * 0.29), 60, 16);
    // A ball and its shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawEllipse(QPointF(W * 0.36, H * 0.86), 90, 26);
    // The gradient's centre is about 26 px left of and 29 px above the ball's, which puts the
    // light side at the upper left, opposite the shadow.
    QRadialGradient ball(QPointF(W * 0.35, H * 0.72), 90);
    ball.setColorAt(0, QColor(255, 170, 90));
    ball.setColorAt(1, QColor(200, 80, 20));
    p.setBrush(ball);
    p.drawEllipse(QPointF(W * 0.36, H * 0.74), 80, 80);
}

void lake(QPainter& p, QRandomGenerator& r) {
    p.fillRect(0, 0, W, H,
               vertical({{0, QColor(70, 90, 150)},
                         {0.35, QColor(240, 170, 140)},
                         {0.55, QColor(255, 225, 180)}},
                        0, H * 0.6));
    glow(p, {W * 0.62, H * 0.5}, 420, QColor(255, 240, 200, 200));
    // Mountain ranges, paler with distance.
    const QColor ranges[] = {QColor(150, 140, 170), QColor(105, 100, 140), QColor(60, 65, 100),
                             QColor(30, 40, 60)};
    for (int layer = 0; layer < 4; ++layer) {
        QPainterPath ridge;
        ridge.moveTo(0, H * 0.6);
        // The ridge is a random walk. Layers start lower as they come nearer (0.32 H to 0.50 H)
        // and step less, by up to 60 px in the first and 36 px in the last.
        double y = H * (0.32 + layer * 0.06);
        // W is a multiple of 40, so the last point falls exactly on the right edge and the outline
        // then drops straight to the shore.
        for (int x = 0; x <= W; x += 40) {
            y += (r.bounded(2.0) - 1.0) * (60 - layer * 8);
            // The limits keep a ridge inside the sky and above the shore at 0.6 H, whatever the
            // walk does.
            y = qBound(H * 0.18, y, H * 0.58);
            ridge.lineTo(x, y);
        }
        ridge.lineTo(W, H * 0.6);
        ridge.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(ranges[layer]);
        p.drawPath(ridge);
    }
    // The lake mirrors the sky, with ripples of light.
    p.fillRect(
        0, int(H * 0.6), W, H,
        vertical(
            {{0, QColor(240, 190, 160)}, {0.4, QColor(110, 110, 150)}, {1, QColor(30, 40, 70)}},
            H * 0.6, H));
    for (int i = 0; i < 400; ++i) {
        // The power pulls values towards 0 and so crowds the ripples near the far shore: a draw of
        // 0.25 becomes 0.125, which gives y = 936 instead of 1008.
        const double y = H * 0.6 + std::pow(r.bounded(1.0), 1.5) * H * 0.4;
        // Ripples centre on 0.62 W, below the glow in the sky, and fan out towards the viewer: up
        // to 80 px to either side at the shore and about 1000 px at the lower edge.
        const double x = W * 0.62 + (r.bounded(2.0) - 1.0) * (80 + (y - H * 0.6) * 1.6);
        p.fillRect(QRectF(x, y, 20 + r.bounded(90), 3), QColor(255, 235, 200, 120));
    }
    // A jetty and a small boat.
    p.setBrush(QColor(35, 30, 35));
    p.drawRect(QRectF(0, H * 0.8, W * 0.3, 26));
    for (int k = 0; k < 6; ++k)
        p.drawRect(QRectF(40 + k * 130, H * 0.8, 14, 90));
    QPolygonF boat{
        {W * 0.42, H * 0.7}, {W * 0.5, H * 0.7}, {W * 0.49, H * 0.72}, {W * 0.43, H * 0.72}};
    p.drawPolygon(boat);
}

void seto(QPainter& p, QRandomGenerator& r) {
    // Flat bands of colour as in a woodblock print, sky fading from Prussian blue.
    p.fillRect(
        0, 0, W, H,
        vertical(
            {{0, QColor(30, 50, 90)}, {0.3, QColor(90, 120, 150)}, {0.55, QColor(238, 205, 160)}},
            0, H * 0.6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(205, 60, 45));
    p.drawEllipse(QPointF(W * 0.7, H * 0.36), 170, 170);
    // Islands with pine silhouettes.
    const double islands[][3] = {{0.1, 0.52, 520}, {0.45, 0.56, 380}, {0.82, 0.55, 600}};
    for (const auto& is : islands) {
        QPainterPath hill;
        hill.moveTo(W * is[0] - is[2] / 2, H * 0.6);
        // The curve stays below its control points. For the first island they lie at y = 629 and
        // 609, yet halfway along the curve is only at about 680, some 184 px above the shore.
        hill.cubicTo(W * is[0] - is[2] / 4, H * is[1] - 120, W * is[0] + is[2] / 4, H * is[1] - 140,
                     W * is[0] + is[2] / 2, H * 0.6);
        p.setBrush(QColor(45, 70, 60));
        p.drawPath(hill);
        for (int t = 0; t < 5; ++t) {
            // Five trees spread evenly from a third of the width left of the centre to a third
            // right of it.
            const double x = W * is[0] - is[2] / 3 + t * is[2] / 6;
            const double y = H * is[1] - 60 - r.bounded(50);
            p.setBrush(QColor(25, 45, 40));
            p.drawRect(QRectF(x - 4, y, 8, 70));
            p.drawEllipse(QPointF(x, y), 40, 16);
            p.drawEllipse(QPointF(x + 14, y + 22), 34, 12);
        }
    }
    // The sea in bands, with stylised wave crests.
    p.fillRect(0, int(H * 0.6), W, H,
               vertical({{0, QColor(70, 110, 140)}, {1, QColor(25, 45, 85)}}, H * 0.6, H));
    p.setPen(QPen(QColor(235, 230, 215), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int row = 0; row < 16; ++row) {
        const double y = H * 0.63 + row * 34;
        // Odd rows are shifted by 60 px so that crests don't stand in columns, and the spacing
        // grows from 120 px in the first row to 210 px in the last, which makes the front look
        // nearer.
        for (double x = -100 + (row % 2) * 60; x < W; x += 120 + row * 6) {
            QPainterPath crest;
            crest.moveTo(x, y);
            // A quadratic curve rises half as far as its control point, so a crest is 9 px high,
            // not 18.
            crest.quadTo(x + 30, y - 18, x + 60, y);
            p.drawPath(crest);
        }
    }
    // Two sailing boats.
    p.setPen(Qt::NoPen);
    // The wave pen has to be off by now, or hull and sail would get a pale outline.
    for (int b = 0; b < 2; ++b) {
        const double x = W * (0.3 + b * 0.3), y = H * (0.7 + b * 0.06);
        p.setBrush(QColor(60, 40, 30));
        p.drawPolygon(QPolygonF{{x - 70, y}, {x + 70, y}, {x + 50, y + 20}, {x - 50, y + 20}});
        p.setBrush(QColor(240, 230, 205));
        p.drawRect(QRectF(x - 40, y - 140, 80, 130));
    }
}

void garden(QPainter& p, QRandomGenerator& r) {
    p.fillRect(
        0, 0, W, H,
        vertical(
            {{0, QColor(120, 170, 225)}, {0.5, QColor(200, 225, 240)}, {1, QColor(120, 170, 80)}}));
    p.setPen(Qt::NoPen);
    // Brush dabs: sky, then trees, then a meadow full of flowers.
    const auto dabs = [&](int count, QRectF area, std::function<QColor()> colour, double size) {
        for (int i = 0; i < count; ++i) {
            const QPointF at(area.left() + r.bounded(area.width()),
                             area.top() + r.bounded(area.height()));
            p.save();
            p.translate(at);
            // Half a turn is enough, since an ellipse looks the same after 180 degrees.
            p.rotate(r.bounded(180.0));
            QColor c = colour();
            // Replaces whatever alpha the colour had, so that lower dabs show through.
            c.setAlpha(170);
            p.setBrush(c);
            // Half the length varies from 0.6 to 1.4 times the size while the thickness is fixed:
            // size 40 gives 24 to 56 px by 12.
            p.drawEllipse(QPointF(0, 0), size * (0.6 + r.bounded(0.8)), size * 0.3);
            p.restore();
        }
    };
    dabs(
        2500, QRectF(0, 0, W, H * 0.45),
        [&] {
            return QColor::fromHsv(195 + int(r.bounded(30)), 40 + int(r.bounded(90)),
                                   220 + int(r.bounded(35)));
        },
        40);
    // The areas overlap on purpose of layering: trees cover the lower sky, the meadow covers the
    // foot of the trees, and the flowers come last to stay on top. The order of these calls
    // matters.
    dabs(
        4000, QRectF(0, H * 0.2, W, H * 0.35),
        [&] {
            return QColor::fromHsv(80 + int(r.bounded(60)), 120 + int(r.bounded(100)),
                                   90 + int(r.bounded(120)));
        },
        34);
    dabs(
        6000, QRectF(0, H * 0.5, W, H * 0.5),
        [&] {
            return QColor::fromHsv(60 + int(r.bounded(60)), 100 + int(r.bounded(120)),
                                   140 + int(r.bounded(110)));
        },
        30);
    dabs(
        1800, QRectF(0, H * 0.6, W, H * 0.4),
        [&] {
            const int hues[] = {350, 330, 45, 0, 280};
            return QColor::fromHsv(hues[r.bounded(5)], 150 + int(r.bounded(100)),
                                   230 + int(r.bounded(25)));
        },
        14);
    // A parasol and a figure in white.
    p.setBrush(QColor(240, 120, 110, 220));
    // Qt counts pie angles in sixteenths of a degree, anticlockwise from the right, so this is the
    // upper half of the ellipse.
    p.drawPie(QRectF(W * 0.58, H * 0.42, 360, 220), 0, 180 * 16);
    p.setBrush(QColor(90, 70, 60));
    p.drawRect(QRectF(W * 0.58 + 176, H * 0.52, 8, 200));
    p.setBrush(QColor(250, 248, 240, 230));
    p.drawEllipse(QRectF(W * 0.58 + 120, H * 0.6, 70, 150));
    p.drawEllipse(QPointF(W * 0.58 + 155, H * 0.58), 24, 24);
}

void opal(QPainter& p, QRandomGenerator& r) {
    p.fillRect(0, 0, W, H, vertical({{0, QColor(14, 16, 30)}, {1, QColor(30, 20, 45)}}));
    // A beam of white light entering the prism and fanning out into the spectrum.
    const QPointF entry(W * 0.42, H * 0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawPolygon(
        QPolygonF{{0, H * 0.47}, {0, H * 0.53}, entry + QPointF(0, 6), entry - QPointF(0, 6)});
    for (int band = 0; band < 36; ++band) {
        const QColor c = QColor::fromHsv(band * 8, 230, 255, 110);
        // Bands start 0.016 radians apart but are 0.018 wide, so they overlap slightly and leave
        // no gaps. Hues run from 0 (red) at the top to 280 (violet) at the bottom, as negative
        // angles point upwards.
        const double a0 = -0.28 + band * 0.016, a1 = a0 + 0.018;
        p.setBrush(c);
        // At 2200 px from the entry point the bands end beyond the right edge, so their ends are
        // never seen.
        p.drawPolygon(QPolygonF{entry, entry + QPointF(2200, 2200 * std::tan(a0)),
                                entry + QPointF(2200, 2200 * std::tan(a1))});
    }
    // Translucent glass shapes layered over each other.
    for (int i = 0; i < 18; ++i) {
        QPolygonF shape;
        const QPointF c(r.bounded(W), r.bounded(H));
        const double size = 120 + r.bounded(380);
        const int corners = 3 + int(r.bounded(3));
        const double turn = r.bounded(2 * M_PI);
        // Places 3 to 5 corners evenly on a circle, starting at a random angle, which gives a
        // regular polygon in any rotation.
        for (int k = 0; k < corners; ++k)
            shape << c + QPointF(std::cos(turn + k * 2 * M_PI / corners) * size,
                                 std::sin(turn + k * 2 * M_PI / corners) * size);
        QLinearGradient g(shape.boundingRect().topLeft(), shape.boundingRect().bottomRight());
        g.setColorAt(0, QColor::fromHsv(int(r.bounded(360)), 90, 255, 70));
        g.setColorAt(1, QColor::fromHsv(int(r.bounded(360)), 160, 200, 25));
        p.setBrush(g);
        p.setPen(QPen(QColor(255, 255, 255, 60), 3));
        p.drawPolygon(shape);
    }
    // The prism itself.
    p.setPen(QPen(QColor(230, 240, 255, 200), 5));
    QLinearGradient glass(W * 0.35, H * 0.3, W * 0.5, H * 0.7);
    glass.setColorAt(0, QColor(220, 235, 255, 90));
    glass.setColorAt(1, QColor(120, 150, 220, 40));
    p.setBrush(glass);
    // Drawn last and translucent, so the beam and the start of the fan remain visible through the
    // glass.
    p.drawPolygon(QPolygonF{{W * 0.42, H * 0.24}, {W * 0.54, H * 0.72}, {W * 0.3, H * 0.72}});
}
} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // QGuiApplication has already removed the options it knows from argc, so a call such as
    // "make_examples -platform offscreen out" also passes this check.
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_examples <folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // The id becomes the file name, and grain is the largest change per channel that the grain
    // pass makes.
    const struct {
        const char* id;
        void (*draw)(QPainter&, QRandomGenerator&);
        int grain;
        int quality; // brush dabs cost many bytes; the painting takes a lower quality
    } pictures[] = {
        {"yoko", yoko, 5, 86},     {"riff", riff, 4, 86}, {"tape", tape, 5, 86},
        {"court", court, 4, 86},   {"lake", lake, 5, 86}, {"seto", seto, 4, 86},
        {"garden", garden, 2, 76}, {"opal", opal, 5, 86},
    };
    // The seed follows from the position in the table, 1 for yoko to 8 for opal. Inserting or
    // reordering entries changes the pictures behind them; appending one leaves the others alone.
    quint32 seed = 1;
    for (const auto& picture : pictures) {
        QRandomGenerator random(seed++);
        QImage image(W, H, QImage::Format_RGB32);
        // A new QImage has undefined contents, so it is filled before anything is drawn.
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the grain pass writes to the pixels
            // directly.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            picture.draw(painter, random);
        }
        // Continues with the generator the painter used, so the noise also depends on how many
        // numbers the drawing took.
        grain(image, random, picture.grain);
        const QString path = out.filePath(QString::fromLatin1(picture.id) + QStringLiteral(".jpg"));
        QImageWriter writer(path, "jpeg");
        writer.setQuality(picture.quality);
        // Spends more time on the encoding for a smaller file, without a loss in quality.
        writer.setOptimizedWrite(true);
        // The folder is not created here, so a missing one ends up in this branch. The run stops
        // at the first failure and keeps the pictures already written.
        if (!writer.write(image)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
