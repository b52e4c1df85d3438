/*
 * Defines the colours of the interface and builds a Qt palette for the light or dark scheme from
 * them. primary picks the text colour, secondary fades it, and palette spreads both over the
 * colour roles. isDark goes the other way and reads the scheme from a palette.
 */
#include "kit/ink.h"

namespace {

QColor rgb(double red, double green, double blue) {
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

constexpr double secondaryOpacity = 0.55;

} // namespace

const QColor& Ink::bern() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The parts run from 0 to 1: 0.894 is about 228 of 255.
    static const QColor colour = rgb(0.894, 0.216, 0.145);
    return colour;
}

const QColor& Ink::dark() {
    static const QColor colour = rgb(0.132, 0.132, 0.132);
    return colour;
}

const QColor& Ink::cream() {
    static const QColor colour = rgb(0.992, 0.977, 0.94);
    return colour;
}

const QColor& Ink::ivory() {
    static const QColor colour = rgb(0.989, 0.984, 0.973);
    return colour;
}

QColor Ink::primary(bool darkScheme) {
    return darkScheme ? cream() : dark();
}

QColor Ink::secondary(bool darkScheme) {
    return faded(primary(darkScheme), secondaryOpacity);
}

QColor Ink::faded(QColor colour, double opacity) {
    // Scales the alpha already there instead of replacing it: 0.5 faded by 0.55 gives 0.275. The
    // colour comes in by value, so the shared constants stay unchanged.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QPalette Ink::palette(bool darkScheme) {
    const QColor surface = darkScheme ? dark() : ivory();
    const QColor text = primary(darkScheme);
    // This constructor takes the button colour first and derives the roles not set below from the
    // two. The loop then gives Button the surface colour.
    QPalette made(text, surface);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        made.setColor(group, QPalette::Window, surface);
        made.setColor(group, QPalette::WindowText, text);
        made.setColor(group, QPalette::Text, text);
        made.setColor(group, QPalette::ButtonText, text);
        // Input fields and lists let the surface behind them show through.
        made.setColor(group, QPalette::Base, Qt::transparent);
        made.setColor(group, QPalette::Button, surface);
        made.setColor(group, QPalette::PlaceholderText, secondary(darkScheme));
        made.setColor(group, QPalette::Highlight, bern());
        made.setColor(group, QPalette::HighlightedText, Qt::white);
        made.setColor(group, QPalette::Link, text);
        made.setColor(group, QPalette::ToolTipBase, surface);
        made.setColor(group, QPalette::ToolTipText, text);
    }
    made.setColor(QPalette::Disabled, QPalette::Window, surface);
    made.setColor(QPalette::Disabled, QPalette::WindowText, text);
    // Of the disabled text roles set here only Text is faded; WindowText and ButtonText keep full
    // strength.
    made.setColor(QPalette::Disabled, QPalette::Text, secondary(darkScheme));
    made.setColor(QPalette::Disabled, QPalette::ButtonText, text);
    // Left unset, a disabled link shows Qt's own blue; the link itself fades what it draws.
    made.setColor(QPalette::Disabled, QPalette::Link, text);
    made.setColor(QPalette::Disabled, QPalette::Base, Qt::transparent);
    return made;
}

bool Ink::isDark(const QPalette& palette) {
    // Judges by the window colour alone, so it works for palettes not built here too. The two
    // surfaces lie far from the limit, at about 0.13 and 0.98.
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}
