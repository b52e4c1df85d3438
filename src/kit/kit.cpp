/*
 * Draws and drives the shared controls of the interface: buttons, labels, captions, cards, entry
 * fields, scroll bars and menu colours. Painting code mostly reads light or dark from the widget's
 * own palette through Ink::isDark and takes its colours from Ink. Fonts are asked for with
 * kitFont, and the texts that may have a half size are measured and painted through fineFont, so
 * both steps must use it alike. Keyboard focus is tracked in two halves, an application-wide watch
 * and a filter on each control, which showsKeyboardFocus joins at paint time. Event filters hang
 * on the widget they serve as its children; the application must exist before any control is made.
 */
#include "kit/kit.h"

#include "kit/ink.h"
#include "kit/plain_text.h"
#include "kit/symbols.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDateTimeEdit>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QVariantAnimation>

#include <cmath>
#include <memory>

namespace {

// The fill of a plain button: lit under the pointer, faint when soft, else barely there (not
// clear, so that the whole rectangle still takes the pointer).
constexpr double hoverFill = 0.115;
// Soft replaces only the resting fill: under the pointer a soft button and a plain one light to
// the same hoverFill.
constexpr double softFill = 0.064;
constexpr double restFill = 0.001;

} // namespace

namespace {

// kitFont divides by this figure and fineFont multiplies by it, so both must use the same one or a
// half size would not come back as a half. Without a screen 96 stands in, at which 11.5 pixels are
// 8.625 points.
double logicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 96.0;
}

} // namespace

// A whole size goes in as pixels, any other as points, because setPixelSize takes an integer and
// would lose the fraction. A font sized in points answers -1 for pixelSize(), which is how
// fineFont tells the two apart.
QFont kitFont(double pixelSize, QFont::Weight weight) {
    QFont font;
    if (pixelSize == std::floor(pixelSize))
        font.setPixelSize(int(pixelSize));
    else
        font.setPointSizeF(pixelSize * 72.0 / logicalDpi());
    font.setWeight(weight);
    return font;
}

// Recovers the pixel size asked for and decides how to draw it. A 13-pixel font comes back
// unchanged at scale 1; 8.625 points at 96 dpi are 11.5 pixels, so the font becomes 23 pixels at
// scale 0.5. Whoever uses the result must multiply measured lengths by the scale and divide the
// target rectangle by it.
FineFont fineFont(const QFont& asked) {
    const double pixels =
        asked.pixelSize() > 0 ? asked.pixelSize() : asked.pointSizeF() * logicalDpi() / 72.0;
    // The tolerance absorbs the rounding of the trip through points, so that a size a hair off a
    // whole number still counts as whole.
    if (std::abs(pixels - std::round(pixels)) < 0.01)
        return {asked, 1};
    QFont doubled = asked;
    // Twice the size is rounded to a whole pixel, so only halves come out exact: 11.25 would
    // become 23 at half scale, that is 11.5.
    doubled.setPixelSize(int(std::lround(pixels * 2)));
    return {doubled, 0.5};
}

void dressMenu(QMenu* menu, const QPalette& panel) {
    // Every role set anew: a palette a screen inherits marks none of its roles as its own, and
    // a window resolves unmarked roles against the system's.
    QPalette colours;
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto which = QPalette::ColorRole(role);
            // NoRole lies inside the range of the loop but names no colour, so it is passed over.
            if (which == QPalette::NoRole)
                continue;
            colours.setBrush(group, which, panel.brush(group, which));
        }
    }
    // These overrides must follow the copying loop, which would otherwise write the panel's own
    // disabled colours over them.
    colours.setColor(QPalette::Disabled, QPalette::Text, panel.color(QPalette::PlaceholderText));
    colours.setColor(QPalette::Disabled, QPalette::WindowText,
                     panel.color(QPalette::PlaceholderText));
    // Styles that etch disabled text draw it again in the light colour, a ghost on a dark menu.
    colours.setColor(QPalette::Disabled, QPalette::Light, panel.color(QPalette::Window));
    menu->setPalette(colours);
    // The search goes through all levels, so nested submenus are reached too. It sees only the
    // submenus that are children at this moment: call this once the menu is filled.
    for (QMenu* sub : menu->findChildren<QMenu*>())
        sub->setPalette(colours);
}

// Only the role changes, not the palette, so the colour follows later palette changes. It works
// for widgets that paint with their foregroundRole(), as FineLabel does; TextButton reads
// WindowText directly and is not affected.
void secondaryStyle(QWidget* widget) {
    widget->setForegroundRole(QPalette::PlaceholderText);
}

// ---- Press ----------------------------------------------------------------------------

Press::Press(QWidget* label, bool emphasis, bool soft, double radius, QWidget* parent)
    : QAbstractButton(parent), label_(label), bright_(emphasis), soft_(soft), radius_(radius),
      hoverAnimation_(new QVariantAnimation(this)), opacity_(new QGraphicsOpacityEffect(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (label_) {
        // The label covers the whole button, so without this it would receive the clicks and the
        // pointer in the button's place.
        label_->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label_);
        // The button is as large as its label wants to be.
        setSizePolicy(label_->sizePolicy());
    }
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    // Reached by Tab, not by a click; the ring shows only for keyboard use.
    setFocusPolicy(Qt::TabFocus);
    trackKeyboardFocus(this);

    hoverAnimation_->setDuration(120);
    hoverAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // Each step of the animation stores how far the hover has come, and paintEvent blends the fill
    // by it.
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverShown_ = value.toDouble();
        update();
    });

    // The effect belongs to the button once set. It starts disabled and restyle() switches it on
    // only for a look below full opacity, so an ordinary button paints without the detour through
    // an offscreen image.
    opacity_->setEnabled(false);
    setGraphicsEffect(opacity_);
    // Being held down changes the opacity of the look, so both edges of a press have to recompute
    // it.
    connect(this, &QAbstractButton::pressed, this, &Press::restyle);
    connect(this, &QAbstractButton::released, this, &Press::restyle);
    restyle();
}

// A pure function from state to appearance, without access to the widget. restyle() uses it for
// the text and the opacity, paintEvent for the two ends of the hover fade.
Press::Look Press::look(const State& s) {
    Look made;
    const QColor primary = Ink::primary(s.dark);
    if (s.bright) {
        made.fill = s.dark ? Ink::cream() : Ink::dark();
        made.text = s.dark ? Ink::dark() : QColor(Qt::white);
    } else {
        // Hover wins over soft, and soft over rest. A disabled button does not light up: a soft
        // one stays at 0.064 with the pointer on it.
        const double fill = s.hover && s.enabled ? hoverFill : s.soft ? softFill : restFill;
        made.fill = Ink::faded(primary, fill);
        made.text = primary;
    }
    // The first match decides and the factors do not multiply: disabled beats pressed, and pressed
    // beats hover. A bright button that is hovered and held down shows at 0.65, not at 0.65 times
    // 0.87.
    if (!s.enabled)
        made.opacity = 0.4;
    else if (s.down)
        made.opacity = 0.65;
    else if (s.bright && s.hover)
        made.opacity = 0.87;
    return made;
}

// The scheme is read from the button's own palette, into which restyle() writes. That holds
// because restyle() sets only the text roles and leaves the window colour, which decides between
// dark and light.
Press::State Press::state() const {
    return State{bright_, soft_, hover_, isEnabled(), isDown(), Ink::isDark(palette())};
}

bool Press::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void Press::restyle() {
    // setPalette() below sends a PaletteChange straight back to changeEvent(), which calls this
    // method again; the flag ends that recursion.
    if (restyling_)
        return;
    restyling_ = true;
    const Look shown = look(state());
    QPalette colours = palette();
    // The colours go into the palette rather than into the painting, so that the label and the
    // widgets inside it inherit them.
    colours.setColor(QPalette::WindowText, shown.text);
    colours.setColor(QPalette::ButtonText, shown.text);
    colours.setColor(QPalette::Text, shown.text);
    setPalette(colours);
    opacity_->setOpacity(shown.opacity);
    opacity_->setEnabled(shown.opacity < 1);
    restyling_ = false;
    update();
}

// Keeps two hover values: hover_ flips at once and feeds the look, while hoverShown_ glides after
// it for the fill. Hence the 0.87 of a bright button sets in immediately and the fill of a plain
// one fades.
void Press::hoverTo(bool hover) {
    if (hover == hover_)
        return;
    hover_ = hover;
    hoverAnimation_->stop();
    // Starts from what is on screen, not from 0 or 1, so a pointer that leaves halfway causes no
    // jump: from 0.4 the fill fades back to 0.
    hoverAnimation_->setStartValue(hoverShown_);
    hoverAnimation_->setEndValue(hover ? 1.0 : 0.0);
    hoverAnimation_->start();
    restyle();
}

void Press::enterEvent(QEnterEvent* event) {
    hoverTo(true);
    QAbstractButton::enterEvent(event);
}

void Press::leaveEvent(QEvent* event) {
    hoverTo(false);
    QAbstractButton::leaveEvent(event);
}

// The palette change matters because the text colour and the fill depend on the scheme, which the
// button gets from its surroundings.
void Press::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        restyle();
    QAbstractButton::changeEvent(event);
}

// Computes the look with and without hover and blends between them by hoverShown_; hover_ itself
// is left out, or the fill would jump.
void Press::paintEvent(QPaintEvent*) {
    State resting = state();
    resting.hover = false;
    State lit = resting;
    lit.hover = true;
    const QColor from = look(resting).fill;
    const QColor to = look(lit).fill;
    QColor fill = to;
    // Blending the alpha alone is enough, since hover never changes the fill's hue. A soft button
    // halfway through the fade has 0.064 + (0.115 - 0.064) × 0.5 = 0.0895; a bright one has the
    // same fill at both ends.
    fill.setAlphaF(float(from.alphaF() + (to.alphaF() - from.alphaF()) * hoverShown_));

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(shape, fill);
    if (showsKeyboardFocus(this))
        paintFocusRing(painter, QRectF(rect()), radius_, bright_);
}

namespace {

const char* const keyboardFocusProperty = "halveaKeyboardFocus";

// Whether the last input came from the keyboard, watched over the whole application.
class InputWatch final : public QObject {
public:
    // Made on first use, when the application object must exist, and owned by it. The QPointer
    // goes null when the application deletes the watch, so a later application gets a new one
    // instead of a dangling pointer.
    static InputWatch& instance() {
        static QPointer<InputWatch> made;
        if (!made)
            made = new InputWatch;
        return *made;
    }
    bool keyboard() const { return keyboard_; }

protected:
    // Only observes: returning false lets every event go on to its receiver. As a filter on the
    // application it runs before the filters of single widgets, so KeyboardFocus finds the watch
    // already up to date.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            shift(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            shift(false);
            break;
        default:
            break;
        }
        return false;
    }

private:
    InputWatch() : QObject(QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    void shift(bool keyboard) {
        // Events of the same kind come in long runs; only a change between keyboard and pointer
        // needs a repaint.
        if (keyboard_ == keyboard)
            return;
        keyboard_ = keyboard;
        // The focused control draws or drops its ring.
        if (QWidget* focused = QApplication::focusWidget())
            focused->update();
    }

    // Starts as keyboard, so focus handed over without a reason before any input counts as
    // keyboard focus.
    bool keyboard_ = true;
};

// The half that belongs to one control: it records in a property of the widget where its present
// focus came from. Being a child of the widget, it goes away with it.
class KeyboardFocus final : public QObject {
public:
    explicit KeyboardFocus(QWidget* widget) : QObject(widget) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::FocusIn: {
            // Tab, Backtab and a shortcut count by themselves, and a focus without a reason counts
            // only if the last input was a key. A click, a popup closing or a window's activation
            // leaves the property false.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // Arrows moving between a group's buttons hand the focus on without a reason.
            widget->setProperty(keyboardFocusProperty,
                                reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                    reason == Qt::ShortcutFocusReason ||
                                    (reason == Qt::OtherFocusReason &&
                                     InputWatch::instance().keyboard()));
            break;
        }
        case QEvent::KeyPress:
            // A key pressed in a control that got its focus by a click turns that focus into
            // keyboard focus, and the ring appears.
            if (!widget->property(keyboardFocusProperty).toBool()) {
                widget->setProperty(keyboardFocusProperty, true);
                widget->update();
                // A scroll area shows its contents in its viewport, which update() on the area
                // itself does not repaint.
                if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
                    area->viewport()->update();
            }
            break;
        case QEvent::FocusOut:
            widget->setProperty(keyboardFocusProperty, false);
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

void trackKeyboardFocus(QWidget* widget) {
    // Creates the watch now, so that it has seen the input that leads to the first focus.
    InputWatch::instance();
    widget->installEventFilter(new KeyboardFocus(widget));
}

// The property remembers how focus came, the watch what the user did last, and both must agree.
// Tab to a button, then click on a spot that takes no focus: the property stays true but the ring
// goes, and the next key brings it back.
bool showsKeyboardFocus(const QWidget* widget) {
    return widget->hasFocus() && InputWatch::instance().keyboard() &&
           widget->property(keyboardFocusProperty).toBool();
}

void paintFocusRing(QPainter& painter, const QRectF& box, double radius, bool onAccent) {
    painter.save();
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(onAccent ? QColor(255, 255, 255, 200) : Ink::faded(Ink::bern(), 0.7), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and straddles its path, so an inset of 1 puts its outer edge exactly on
    // the box. The path's radius shrinks by the same 1: for a radius of 9 it is 8, and the outer
    // edge curves with 9 again.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1),
                            std::max(0.0, radius - 1));
    painter.restore();
}

bool pressOnReturn(QAbstractButton& button, const QKeyEvent& event) {
    if ((event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter) ||
        event.modifiers() != Qt::NoModifier)
        return false;
    // A key held down clicks once. Its repeats are still reported as handled, so they do not
    // travel on to the base class.
    if (!event.isAutoRepeat())
        button.click();
    return true;
}

void Press::keyPressEvent(QKeyEvent* event) {
    // Space is not handled here; it reaches QAbstractButton, which presses on it.
    if (!pressOnReturn(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

// ---- Glyph, ActionLabel, TitleLine ------------------------------------------------------

Glyph::Glyph(const QString& icon, const QString& hint, QWidget* parent)
    : Press(new QWidget, false, false, 9, parent) {
    // The symbol sits in an empty widget that serves as the label, because Press stretches its
    // label over the whole button; the inner layout keeps the symbol at its own size in the
    // middle.
    symbol_ = new SymbolView(icon, 15, label());
    auto* layout = new QHBoxLayout(label());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(symbol_, 0, Qt::AlignCenter);
    setFixedSize(33, 33);
    setToolTip(hint);
    setAccessibleName(hint);
}

ActionLabel::ActionLabel(const QString& label, const QString& icon, QWidget* parent)
    : QWidget(parent), symbol_(new SymbolView(icon, 13, this)), text_(new QLabel(label, this)) {
    text_->setFont(kitFont(13, QFont::DemiBold));
    text_->setTextFormat(Qt::PlainText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // This stretch and the equal one at the end share the spare width, which keeps symbol and text
    // together in the centre.
    row->addStretch(1);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setFixedHeight(37);
    // Press copies its label's size policy when it is constructed, so this is what makes a button
    // with this label fill the width. Changing the policy later would not reach the button.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActionLabel::setText(const QString& label) {
    text_->setText(label);
}

QString ActionLabel::text() const {
    return text_->text();
}

TitleLine::TitleLine(const QString& title, QWidget* parent) : QLabel(title, parent) {
    setFont(kitFont(13, QFont::DemiBold));
    setTextFormat(Qt::PlainText);
}

// ---- FineLabel ---------------------------------------------------------------------------

FineLabel::FineLabel(const QString& text, const QFont& font, QWidget* parent)
    : QLabel(text, parent) {
    setFont(font);
    setTextFormat(Qt::PlainText);
}

// Measures with the font that paintEvent draws with and scales the result down, rounding up so
// that nothing is cut: an advance of 101 in the doubled font is 50.5, hence 51 pixels.
QSize FineLabel::sizeHint() const {
    const FineFont fine = fineFont(font());
    const QFontMetricsF metrics(fine.font);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) * fine.scale)) + margins.left() +
                     margins.right(),
                 int(std::ceil(metrics.height() * fine.scale)) + margins.top() + margins.bottom());
}

void FineLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const FineFont fine = fineFont(font());
    painter.setFont(fine.font);
    // The widget's foreground role is honoured, so secondaryStyle() works on this label.
    painter.setPen(palette().color(foregroundRole()));
    const QRectF inside(contentsRect());
    painter.scale(fine.scale, fine.scale);
    // The painter is scaled, so the rectangle is divided by the same factor: at half scale a box
    // 50 wide is 100 units wide and covers the same pixels.
    painter.drawText(QRectF(inside.topLeft() / fine.scale, inside.size() / fine.scale),
                     int(alignment()) | Qt::TextSingleLine, text());
}

// ---- Hint -----------------------------------------------------------------------------

Hint::Hint(const QString& text, QWidget* parent) : QLabel(parent), hint_(text) {
    setFont(kitFont(11.5, QFont::Normal));
    setWordWrap(true);
    // The hint itself is plain text; rich text is only the vehicle for the line height that
    // compose() adds.
    setTextFormat(Qt::RichText);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    compose();
}

void Hint::setHint(const QString& text) {
    hint_ = text;
    compose();
}

// Colour and line height are written into the markup as fixed values, so a new palette or font
// takes effect only when the text is composed again.
void Hint::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        compose();
    QLabel::changeEvent(event);
}

void Hint::compose() {
    // Guards against a change event that arrives while the text is being set and would start
    // composing anew.
    if (composing_)
        return;
    composing_ = true;
    // 1.8 pixels between lines, given as a share of the font's own line height.
    const FineFont fine = fineFont(font());
    const double line = QFontMetricsF(fine.font).lineSpacing() * fine.scale;
    // With a line spacing of 14.2 pixels this gives 100 × 16 / 14.2 = 112.7, written into the
    // style as 113%.
    const double height = 100.0 * (line + 1.8) / line;
    const QColor colour = Ink::secondary(Ink::isDark(palette()));
    // Colour and hint go in through one arg() call, which replaces both in a single pass: a %1 or
    // %2 within the hint stays as it is. The hint is escaped, so its angle brackets show as
    // characters.
    setText(QStringLiteral("<div style=\"line-height:%1%; color:%2\">%3</div>")
                .arg(qRound(height))
                .arg(colour.name(QColor::HexArgb), hint_.toHtmlEscaped()));
    composing_ = false;
}

namespace {

// The hint's text laid out in the fine font, `width` wide once scaled.
std::unique_ptr<QTextDocument> fineDocument(const QLabel& label, const FineFont& fine,
                                            double width) {
    // heightForWidth() and paintEvent() both build their layout here, so the lines that are
    // measured are the lines that are drawn. The caller multiplies sizes by the scale; a width of
    // 300 at half scale is laid out as 600.
    auto document = std::make_unique<QTextDocument>();
    document->setDocumentMargin(0);
    document->setDefaultFont(fine.font);
    document->setHtml(label.text());
    document->setTextWidth(width / fine.scale);
    return document;
}

} // namespace

// A whole size leaves the work to QLabel. A half size is measured in the doubled font inside the
// margins and scaled back, since QLabel would measure a font of another size than the one painted.
int Hint::heightForWidth(int width) const {
    const FineFont fine = fineFont(font());
    if (fine.scale == 1)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const double room = width - margins.left() - margins.right();
    const double height = fineDocument(*this, fine, room)->size().height() * fine.scale;
    return int(std::ceil(height)) + margins.top() + margins.bottom();
}

QSize Hint::sizeHint() const {
    const QSize laid = QLabel::sizeHint();
    if (fineFont(font()).scale == 1)
        return laid;
    // The width stays as QLabel chose it; only the height is measured again, at that width.
    return QSize(laid.width(), heightForWidth(laid.width()));
}

void Hint::paintEvent(QPaintEvent* event) {
    const FineFont fine = fineFont(font());
    if (fine.scale == 1) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect inside = contentsRect();
    // Moves before scaling, so that the offset counts in widget pixels and is not halved.
    painter.translate(inside.topLeft());
    painter.scale(fine.scale, fine.scale);
    fineDocument(*this, fine, inside.width())->drawContents(&painter);
}

// ---- SymbolButton ----------------------------------------------------------------------

SymbolButton::SymbolButton(const QString& icon, double size, int side, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), size_(size) {
    setFixedSize(side, side);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor colour = palette().color(QPalette::WindowText);
    if (isDown())
        colour = Ink::faded(colour, 0.65);
    const QImage drawn = Symbols::image(icon_, size_, colour, Symbols::ratio(painter));
    // The image may have more pixels than it covers on screen, so it is centred by its logical
    // size: 40 pixels at a ratio of 2 are 20 wide and start at 6.5 in a button of 33.
    const QSizeF side = drawn.deviceIndependentSize();
    painter.drawImage(QPointF((width() - side.width()) / 2, (height() - side.height()) / 2), drawn);
}

// ---- NoticeCard ------------------------------------------------------------------------

NoticeCard::NoticeCard(QWidget* parent) : QWidget(parent) {
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 48));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    // The widget owns the effect. The shadow falls outside the card's rectangle, so the card needs
    // free room around it in its parent.
    setGraphicsEffect(shadow);
}

void NoticeCard::paintEvent(QPaintEvent*) {
    const bool dark = Ink::isDark(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The border is 1 wide and centred on its path; the half-pixel inset keeps it inside the
    // widget and on whole pixels.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 13, 13);
    painter.fillPath(shape, dark ? Ink::dark() : Ink::ivory());
    painter.setPen(QPen(Ink::faded(Ink::secondary(dark), 0.24), 1));
    painter.drawPath(shape);
}

// ---- SelectionMark ----------------------------------------------------------------------

SelectionMark::SelectionMark(QWidget* parent) : QWidget(parent) {
    setFixedSize(20, 20);
    // Clicks pass through the badge to the tile beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 64));
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    setGraphicsEffect(shadow);
}

namespace {

// The part common to the widget and the static paint(): circle and check, without a shadow. It
// changes pen and brush and does not put them back.
void paintMark(QPainter& painter, QPointF at, double pixelRatio) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink::bern());
    painter.drawEllipse(QRectF(at, QSizeF(20, 20)));
    const QImage check = Symbols::image(QStringLiteral("checkmark"), 11.5, Qt::white, pixelRatio);
    const QSizeF side = check.deviceIndependentSize();
    painter.drawImage(at + QPointF((20 - side.width()) / 2, (20 - side.height()) / 2), check);
}

} // namespace

void SelectionMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintMark(painter, QPointF(0, 0), Symbols::ratio(painter));
}

// A foreign painter offers no widget to carry a shadow effect, so the shadow is painted here. The
// painter's state is saved and restored around it.
void SelectionMark::paint(QPainter& painter, QPointF at, double pixelRatio) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow: black at a quarter, blurred by 3, one down; a few widening rings stand in
    // for the blur.
    painter.setPen(Qt::NoPen);
    // Each ring is centred on the mark but one pixel lower: ring 3 starts at (-1.5, -0.5) and is
    // 23 wide, so its centre is (10, 11). The three overlap under the mark, each with alpha 21,
    // and thin out towards the edge as a blur does.
    for (int ring = 3; ring >= 1; --ring) {
        painter.setBrush(QColor(0, 0, 0, 64 / 3));
        painter.drawEllipse(
            QRectF(at + QPointF(-ring * 0.5, 1 - ring * 0.5), QSizeF(20 + ring, 20 + ring)));
    }
    paintMark(painter, at, pixelRatio);
    painter.restore();
}

// ---- TextButton ---------------------------------------------------------------------------

TextButton::TextButton(const QString& text, const QFont& font, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setFont(font);
    // Reached by Tab, not by a click; underlined while the keyboard is on it.
    setFocusPolicy(Qt::TabFocus);
    trackKeyboardFocus(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextButton::keyPressEvent(QKeyEvent* event) {
    if (!pressOnReturn(*this, *event))
        QAbstractButton::keyPressEvent(event);
}

QSize TextButton::sizeHint() const {
    const FineFont fine = fineFont(font());
    const QFontMetricsF metrics(fine.font);
    // The extra 2 and 4 pixels leave 1 at each side and 2 above and below, as the text is painted
    // centred.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) * fine.scale)) + 2,
                 int(std::ceil(metrics.height() * fine.scale)) + 4);
}

void TextButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor colour = palette().color(QPalette::WindowText);
    if (!isEnabled())
        colour = Ink::faded(colour, 0.4);
    else if (isDown())
        colour = Ink::faded(colour, 0.65);
    painter.setPen(colour);
    const FineFont fine = fineFont(font());
    QFont shown = fine.font;
    // The underline takes the place of the focus ring and is set on a copy at each painting, so
    // the button's own font stays as it was.
    shown.setUnderline(showsKeyboardFocus(this));
    painter.setFont(shown);
    painter.scale(fine.scale, fine.scale);
    painter.drawText(QRectF(0, 0, width() / fine.scale, height() / fine.scale),
                     Qt::AlignCenter | Qt::TextSingleLine, text());
}

// ---- AccessibleDetails --------------------------------------------------------------------

namespace {

// Adds to Qt's own button interface what the button's AccessibleDetails says. It asks afresh on
// each query and keeps no copy, so the answers follow the control's present state. The details are
// the button itself seen through its other base class and are not owned.
class DetailedButton final : public QAccessibleWidget {
public:
    DetailedButton(QAbstractButton* button, AccessibleDetails* details)
        : QAccessibleWidget(button, QAccessible::Button), details_(details) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return details_->accessibleValue();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State made = QAccessibleWidget::state();
        // Only adds invisibility: a button that Qt itself reports as invisible stays so, whatever
        // the details say.
        if (details_->accessibleHidden())
            made.invisible = true;
        made.selectable = true;
        made.selected = details_->accessibleSelected();
        return made;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction()} + details_->accessibleActions();
    }
    // Pressing is checked first, so an action of the control's own under the same name would not
    // be reached. Other names are carried out only while the control lists them, and a disabled
    // button does nothing.
    void doAction(const QString& name) override {
        auto* button = static_cast<QAbstractButton*>(widget());
        if (!button->isEnabled())
            return;
        if (name == pressAction())
            button->click();
        else if (details_->accessibleActions().contains(name))
            details_->accessibleAction(name);
    }

private:
    AccessibleDetails* details_;
};

// Qt offers this factory objects of many kinds. Anything that is not a button, or a button without
// AccessibleDetails, yields null, and Qt goes on to its other interfaces. The cast has to be
// dynamic_cast, because AccessibleDetails is no QObject.
QAccessibleInterface* detailedButton(const QString&, QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    auto* details = dynamic_cast<AccessibleDetails*>(button);
    return details ? new DetailedButton(button, details) : nullptr;
}

} // namespace

void AccessibleDetails::install() {
    // The static initialiser runs once, so calling install() again does not register the factory a
    // second time.
    static const bool installed = [] {
        QAccessible::installFactory(detailedButton);
        return true;
    }();
    Q_UNUSED(installed);
}

// ---- field chrome -----------------------------------------------------------------------

namespace {

// Paints the field's background and border under its own painting.
class FieldChrome final : public QObject {
public:
    using QObject::QObject;

protected:
    // Paints first and then returns false, so the field draws its text on top. The painter ends
    // with this function, before the field opens its own on the same widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        auto* field = static_cast<QWidget*>(watched);
        const QColor primary = Ink::primary(Ink::isDark(field->palette()));
        QPainter painter(field);
        painter.setRenderHint(QPainter::Antialiasing);
        const double inset = 0.35; // half the border, so that it lies inside
        const QRectF box = QRectF(field->rect()).adjusted(inset, inset, -inset, -inset);
        QPainterPath shape;
        shape.addRoundedRect(box, 9, 9);
        painter.fillPath(shape, Ink::faded(primary, 0.052));
        painter.setPen(QPen(Ink::faded(primary, 0.075), 0.7));
        painter.drawPath(shape);
        return false;
    }
};

void chrome(QWidget* field) {
    field->setFont(kitFont(13, QFont::Normal));
    // An automatic fill would cover the full rectangle, corners included, before the rounded shape
    // is painted.
    field->setAutoFillBackground(false);
    field->installEventFilter(new FieldChrome(field));
}

} // namespace

void fieldBox(QLineEdit* field) {
    chrome(field);
    field->setFrame(false);
    field->setTextMargins(10, 9, 10, 9);
}

void fieldBox(QPlainTextEdit* field) {
    chrome(field);
    field->setFrameShape(QFrame::NoFrame);
    // The chrome is painted on the field itself, and the viewport lies above it: a filled viewport
    // would hide it.
    field->viewport()->setAutoFillBackground(false);
    // A scroll area's frame resets its contents margins when it is polished, so the padding
    // lies in the document; it is one margin all round.
    field->document()->setDocumentMargin(9);
}

namespace {

// A spin field's manners: the wheel moves its value only while it has keyboard focus, and
// otherwise scrolls what lies under it. In a time field a digit typed into a full section
// replaces what it holds, and four digits typed in a row are a whole time, as on a clock's
// keypad: a click anywhere and "0627" set 06:27. Left alone, the field refuses digits at a
// cursor in a full section, which is where a click leaves it.
class SpinManners final : public QObject {
public:
    explicit SpinManners(QAbstractSpinBox* field)
        : QObject(field), field_(field), dates_(qobject_cast<QDateTimeEdit*>(field)),
          edit_(field->findChild<QLineEdit*>()) {
        // Leaves out focus by wheel, which a spin box accepts by default: otherwise turning the
        // wheel over the field would focus it, and the rule below could not hold.
        field->setFocusPolicy(Qt::StrongFocus);
        field->installEventFilter(this);
        // The line edit fills most of the field and receives the clicks there, so it needs the
        // filter as well as the field.
        edit_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Wheel:
            if (watched == field_ && !field_->hasFocus()) {
                // Ignored, the wheel goes on to the parent: the column scrolls.
                event->ignore();
                return true;
            }
            break;
        case QEvent::KeyPress:
            // Keys come to the field, which hands them to its line edit past the filters.
            if (dates_)
                return typeIntoSection(*static_cast<QKeyEvent*>(event));
            break;
        // A click or new focus starts a new row of digits, so that digits typed earlier do not
        // join with later ones into a time.
        case QEvent::MouseButtonPress:
        case QEvent::FocusIn:
            typed_.clear();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // Whether the key was taken as a whole time.
    bool typeIntoSection(const QKeyEvent& key) {
        const QString digit = key.text();
        // Any key that is not a single digit, an arrow or a colon for example, breaks the row and
        // goes on to the field.
        if (digit.size() != 1 || !digit.front().isDigit()) {
            typed_.clear();
            return false;
        }
        typed_ += digit;
        if (typed_.size() == 4 && dates_->displayFormat() == QStringLiteral("HH:mm")) {
            // The first three digits have already gone through the field one by one; the fourth
            // sets the whole time over whatever they made. "0627" gives 06 and 27, while "2575"
            // gives hour 25, which is invalid: the row is dropped and the last digit is handled
            // like any other.
            const QTime whole(typed_.left(2).toInt(), typed_.right(2).toInt());
            typed_.clear();
            if (whole.isValid()) {
                dates_->setTime(whole);
                dates_->setSelectedSection(QDateTimeEdit::MinuteSection);
                return true;
            }
        }
        // Typing replaces a selection anyway, so the section needs no help.
        if (edit_->hasSelectedText())
            return false;
        const QString text = edit_->text();
        const int at = edit_->cursorPosition();
        int before = 0;
        // Counts the digits on both sides of the cursor up to the nearest separator. In "06:27"
        // with the cursor after the 6 there are two before and none after, so the section is full
        // and gets selected; the key then goes on and replaces it. In "06:2" at the end only one
        // is found, and the digit is simply added.
        while (before < at && text[at - 1 - before].isDigit())
            ++before;
        int after = 0;
        while (at + after < text.size() && text[at + after].isDigit())
            ++after;
        // A full section takes the digit in place of what it holds.
        if (before + after >= 2)
            dates_->setSelectedSection(dates_->currentSection());
        return false;
    }

    QAbstractSpinBox* field_;
    QDateTimeEdit* dates_;
    QLineEdit* edit_;
    QString typed_; // digits typed in a row since the last click
};

} // namespace

void fieldBox(QAbstractSpinBox* field) {
    chrome(field);
    field->setFrame(false);
    field->setContentsMargins(6, 4, 6, 4);
    // The field is the parent and owns the object, so no pointer is kept. The field must already
    // have its line edit, which the constructor looks up and uses.
    new SpinManners(field);
}

// ---- scroll bar, user text ------------------------------------------------------------------

namespace {

// A slim scroll bar in the panel's colours: a rounded handle in the secondary colour.
class SlimScrollBar final : public QScrollBar {
public:
    explicit SlimScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) { restyle(); }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange)
            restyle();
        QScrollBar::changeEvent(event);
    }

private:
    void restyle() {
        // A style sheet changes the bar's own palette: the scheme is read from the view's, and
        // only a new one restyles.
        const QWidget* view = parentWidget() ? parentWidget() : this;
        const QColor handle = Ink::faded(Ink::primary(Ink::isDark(view->palette())), 0.3);
        if (handle == handle_)
            return;
        // Stored before the style sheet is set: the change events this causes come back here, find
        // the same colour and stop.
        handle_ = handle;
        // The first arg() fills %1, the lowest number, though %2 stands earlier in the text; the
        // order of the two calls follows the numbers.
        setStyleSheet(QStringLiteral("QScrollBar:vertical { background: transparent; width: %2px;"
                                     " margin: 0; }"
                                     "QScrollBar::handle:vertical { background: %1;"
                                     " border-radius: 3px; min-height: 24px; margin-left: 3px; }"
                                     "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                                     "QScrollBar::add-page, QScrollBar::sub-page"
                                     " { background: transparent; }")
                          .arg(handle.name(QColor::HexArgb))
                          .arg(slimScrollBarWidth));
    }

    QColor handle_;
};

} // namespace

void slimScrollBar(QAbstractScrollArea* area) {
    // The area takes ownership of the new bar and deletes the old one, so connections to the bar
    // must be made after this call.
    area->setVerticalScrollBar(new SlimScrollBar(area));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// A tooltip guesses by itself whether its text is markup. Text such as "<b>x</b>" is escaped here
// so that it shows letter for letter, while "a & b" passes unchanged.
QString plainTip(const QString& text) {
    // Only text that Qt would take for markup needs escaping; the rest stays as it is.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

// A menu takes a single & as the mark of a shortcut letter and swallows it. Doubled, it shows as
// itself: "R&D" becomes "R&&D" and reads "R&D" in the menu.
QString menuEntry(const QString& text) {
    QString doubled = text;
    return doubled.replace(u'&', QStringLiteral("&&"));
}
