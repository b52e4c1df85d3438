// Painting the interface kit's symbols: what a paint cost when every paint parsed the SVG, what
// it costs with the kept drawing, and a whole icon button.
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/symbols.h"
#include "offscreen_main.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace {

// Parsed and drawn anew: the old way of every paint.
void parsedEachTime(benchmark::State& state) {
    for (auto _ : state) {
        QSvgRenderer renderer(QStringLiteral(":/symbols/sparkles.svg"));
        QImage drawn(30, 30, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        renderer.render(&painter, QRectF(0, 0, 30, 30));
        benchmark::DoNotOptimize(drawn.constBits());
    }
}
BENCHMARK(parsedEachTime)->Unit(benchmark::kMicrosecond);

void kept(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Symbols::image(QStringLiteral("sparkles"), 15, Ink::dark(), 2));
}
BENCHMARK(kept)->Unit(benchmark::kMicrosecond);

// One frame of a hover animation of an icon button, at twice the pixel density.
void glyphFrame(benchmark::State& state) {
    Glyph glyph(QStringLiteral("sparkles"), QStringLiteral("Mehr wie dieses"));
    glyph.setPalette(Ink::palette(true));
    glyph.resize(33, 33);
    QImage frame(66, 66, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        glyph.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(glyphFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return runOffscreenBenchmarks(argc, argv);
}
