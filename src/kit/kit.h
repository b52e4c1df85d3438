#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractSpinBox;
class QGraphicsOpacityEffect;
class QPainter;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QVariantAnimation;
class SymbolView;

// The popover's width, which every screen fills.
inline constexpr int panelWidth = 376;

// The one button style of the screens. A bright button is filled in high contrast, its fill
// and text swapping with the colour scheme; a plain one is text in the primary colour on a
// faint background that lights up under the pointer; `soft` gives a plain one a permanent
// faint fill. The label is any widget; it lies over the whole button.
class Press : public QAbstractButton {
    Q_OBJECT
public:
    Press(QWidget* label, bool emphasis, bool soft, double radius, QWidget* parent = nullptr);

    struct State {
        bool bright = false;
        bool soft = false;
        bool hover = false;
        bool enabled = true;
        bool down = false;
        bool dark = false;
    };
    struct Look {
        QColor fill; // with its opacity
        QColor text;
        double opacity = 1; // of the whole button
    };
    static Look look(const State& state);

    QWidget* label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    State state() const;
    void restyle();
    void hoverTo(bool hover);

    QWidget* label_;
    bool bright_;
    bool soft_;
    double radius_;
    bool hover_ = false;
    double hoverShown_ = 0; // 0 to 1, animated towards hover_
    bool restyling_ = false;
    QVariantAnimation* hoverAnimation_;
    QGraphicsOpacityEffect* opacity_;
};

// The icon button of headers and lists: a symbol in a 33 × 33 plain button, its hint as
// tooltip and accessible name.
class Glyph : public Press {
    Q_OBJECT
public:
    Glyph(const QString& icon, const QString& hint, QWidget* parent = nullptr);
    SymbolView* symbol() const { return symbol_; }

private:
    SymbolView* symbol_;
};

// The label of the full-width buttons: a symbol and a text, centred, 37 high.
class ActionLabel : public QWidget {
    Q_OBJECT
public:
    ActionLabel(const QString& label, const QString& icon, QWidget* parent = nullptr);
    void setText(const QString& label);
    QString text() const;
    SymbolView* symbol() const { return symbol_; }

private:
    SymbolView* symbol_;
    QLabel* text_;
};

// A section title.
class TitleLine : public QLabel {
    Q_OBJECT
public:
    explicit TitleLine(const QString& title, QWidget* parent = nullptr);
};

// One line of plain text that draws the kit's half sizes exactly (a QLabel draws them a half
// pixel larger).
class FineLabel : public QLabel {
    Q_OBJECT
public:
    FineLabel(const QString& text, const QFont& font, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// An explanatory caption in the secondary colour; it wraps inside its container and never
// widens it.
class Hint : public QLabel {
    Q_OBJECT
public:
    explicit Hint(const QString& text, QWidget* parent = nullptr);
    void setHint(const QString& text);
    const QString& hint() const { return hint_; }

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void compose();

    QString hint_;
    bool composing_ = false;
};

// A symbol alone as a plain button, centred in a square of `side` that takes the click as a
// whole; it dims while pressed.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& icon, double size, int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    double size_;
};

// The rounded card of notices over a screen: filled in the scheme's ground colour with a faint
// edge and a soft shadow.
class NoticeCard : public QWidget {
    Q_OBJECT
public:
    explicit NoticeCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The badge on a selected tile: a white check on an accent circle.
class SelectionMark : public QWidget {
    Q_OBJECT
public:
    explicit SelectionMark(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(20, 20); }

    // The mark with its shadow, drawn by a painter that is not the mark's own (an item view's
    // delegate); `at` is the top left of its 20 × 20 square.
    static void paint(QPainter& painter, QPointF at, double pixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Keeps whether the widget's focus came from the keyboard (Tab, or a key pressed since), so that
// its ring shows for keyboard use only: not when a window's activation hands it the focus, nor
// when focus falls onto it because a clicked-away part hid. A control that draws its focus calls
// it when made, so that its first focus already knows its source.
void trackKeyboardFocus(QWidget* widget);
// Whether the widget has the focus, the keyboard brought it there and the last input was a key.
bool showsKeyboardFocus(const QWidget* widget);

// Presses the button for Return or Enter without modifiers, as Space does; false for other keys.
bool pressOnReturn(QAbstractButton& button, const QKeyEvent& event);

// The keyboard's ring around a control or a painted cell or button, drawn just inside `box`;
// `onAccent` for a control filled with the accent colour, where the accent's ring would vanish.
void paintFocusRing(QPainter& painter, const QRectF& box, double radius, bool onAccent = false);

// A button that is nothing but its text in the palette's text colour: the plain and the link
// style of the screens' secondary actions.
class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    TextButton(const QString& text, const QFont& font, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// What a control tells assistive technology beyond its name and tooltip: a value and named
// actions. A button that also derives from this gets an accessible interface that asks it.
class AccessibleDetails {
public:
    virtual ~AccessibleDetails() = default;
    virtual QString accessibleValue() const { return {}; }
    virtual QStringList accessibleActions() const { return {}; }
    virtual void accessibleAction(const QString& name) { Q_UNUSED(name); }
    // Hidden from assistive technology while this holds.
    virtual bool accessibleHidden() const { return false; }
    virtual bool accessibleSelected() const { return false; }

    // Installs the interface factory; call once a QApplication exists.
    static void install();
};

// The chrome of text-entry fields: 13-pixel text, padding 10 × 9, a faint rounded background
// and border in the primary colour.
void fieldBox(QLineEdit* field);
void fieldBox(QPlainTextEdit* field);
// The same chrome, padded to fit a one-line spin box such as a time field. The wheel steps the
// field only while it has keyboard focus; in a time field typed digits fill the sections in
// turn, wherever a click left the cursor.
void fieldBox(QAbstractSpinBox* field);

// Gives a menu and every submenu in it the colours of the panel that opens it: menus are
// windows of their own and inherit no palette. Disabled items show in the secondary colour.
void dressMenu(QMenu* menu, const QPalette& panel);

// Draws the widget's text in the secondary colour (the palette's placeholder colour).
void secondaryStyle(QWidget* widget);

// A font of the desktop's family at a pixel size and weight. Qt loads fonts at whole pixel
// sizes only: a half size is kept in the font's point size, and the kit's own texts (Hint,
// TextButton) draw it exactly through fineFont().
QFont kitFont(double pixelSize, QFont::Weight weight);

// A font whose pixel size the engine keeps, and the scale to draw it at: for a half size,
// twice the size at half scale.
struct FineFont {
    QFont font;
    double scale = 1;
};
FineFont fineFont(const QFont& asked);
