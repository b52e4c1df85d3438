/*
 * Builds the home screen as a stack of three pages: a welcome, the card of the current picture,
 * and a notice for an empty selection. Studio::changed drives Home::refresh, which asks choice()
 * for the page and refreshes the card when that is the one shown. The card lays two thumbnails,
 * three invisible buttons, a progress veil, a badge and an info line over each other, and its
 * clicks go back to the studio, whose next change signal updates the screen. The context menu is
 * built on request from the state of that moment, with handlers that can outlive the screen.
 */
#include "screens/home.h"

#include "controller/studio.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/spinner.h"
#include "kit/symbols.h"
#include "kit/thumb.h"
#include "platform/wording.h"
#include "screens/picture_actions.h"
#include "screens/rename_view.h"
#include "screens/welcome.h"

#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr int cardHeight = 220;
constexpr double cardRadius = 12;
constexpr int fadeMs = 650;

// Counts the pictures in the current selection by walking the whole collection. Callers care about
// two thresholds: with none there is no picture to show, and from two on stepping and the
// automatic preview make sense.
qsizetype scopeCount(const CollectionState& state) {
    return std::count_if(state.pictures.cbegin(), state.pictures.cend(),
                         [&](const Picture& p) { return state.inSelection(p); });
}

// A list that was never set and an empty one both count as an empty trash.
bool trashHolds(const CollectionState& state) {
    return state.removed && !state.removed->isEmpty();
}

void paintCapsule(QPainter& painter, const QRectF& box, const QColor& fill) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A corner radius of half the height turns both ends into half circles, whatever the width.
    shape.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(shape, fill);
}

// One of the card's three invisible zones.
class TapZone final : public QAbstractButton, public AccessibleDetails {
public:
    explicit TapZone(QWidget* parent) : QAbstractButton(parent) {
        AccessibleDetails::install();
        // A click must not pull the keyboard focus away to a zone that shows no sign of having it.
        setFocusPolicy(Qt::NoFocus);
    }

    QString value;
    QStringList actions;
    // Optional: a zone without a handler ignores accessible actions. The card sets it for the
    // middle zone.
    std::function<void(const QString&)> act;

    QString accessibleValue() const override { return value; }
    QStringList accessibleActions() const override { return actions; }
    void accessibleAction(const QString& name) override {
        if (act)
            act(name);
    }
    // With a single picture the side zones are shown but disabled. Reporting them as hidden keeps
    // assistive tools from offering buttons that do nothing.
    bool accessibleHidden() const override { return !isEnabled(); }

protected:
    // Draws nothing, so the picture below stays visible while the zone still takes the clicks. The
    // base class leaves painting abstract, so the override has to exist.
    void paintEvent(QPaintEvent*) override {}
};

// Black over the card while a creation or import runs, with the progress text.
class Veil final : public QWidget {
public:
    explicit Veil(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("player.busy"));
        // The palette is set before the children are made, so that they inherit white text that
        // can be read on the dark veil.
        QPalette white = palette();
        white.setColor(QPalette::WindowText, Qt::white);
        setPalette(white);
        auto* column = new QVBoxLayout(this);
        column->setSpacing(10);
        column->addStretch(1);
        column->addWidget(new Spinner(this), 0, Qt::AlignHCenter);
        text_ = new QLabel(this);
        text_->setFont(kitFont(14, QFont::DemiBold));
        // The progress text is shown literally; without this a label could take angle brackets in
        // it for markup.
        text_->setTextFormat(Qt::PlainText);
        text_->setAlignment(Qt::AlignCenter);
        text_->setWordWrap(true);
        column->addWidget(text_);
        auto* leave = new QLabel(QStringLiteral("Du kannst das Menü schliessen."), this);
        leave->setFont(kitFont(12, QFont::Normal));
        QPalette faint = white;
        // An alpha of 204 out of 255 is 80 percent, which sets this hint back behind the progress
        // text.
        faint.setColor(QPalette::WindowText, QColor(255, 255, 255, 204));
        leave->setPalette(faint);
        leave->setAlignment(Qt::AlignCenter);
        column->addWidget(leave);
        column->addStretch(1);
    }

    void setText(const QString& text) { text_->setText(text); }
    QString text() const { return text_->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cardRadius, cardRadius);
        // An alpha of 156 out of 255 is about 61 percent black, so the picture still shows
        // through.
        painter.fillPath(shape, QColor(0, 0, 0, 156));
    }

private:
    QLabel* text_;
};

// "Früsch tapeziert." over the picture that was just set on the desktop.
class Badge final : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent), font_(kitFont(13, QFont::DemiBold)) {
        setObjectName(QStringLiteral("player.badge"));
        // The badge lies over the middle zone, and clicks on it have to reach that zone.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(text());
    }

    static QString text() { return QStringLiteral("Früsch tapeziert."); }

    QSize sizeHint() const override {
        const QFontMetrics metrics(font_);
        // From left to right: margin 13, symbol 13, gap 6, the text, margin 13. A text 100 pixels
        // wide gives a badge of 145. paintEvent() uses the same figures, and its 32 is the sum of
        // the first three, so they must change together.
        return QSize(13 + 13 + 6 + metrics.horizontalAdvance(text()) + 13,
                     8 + metrics.height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintCapsule(painter, QRectF(rect()), QColor(0, 0, 0, 194));
        const QImage check =
            Symbols::image(QStringLiteral("checkmark"), 13, Qt::white, Symbols::ratio(painter));
        painter.drawImage(QPointF(13, (height() - 13) / 2.0), check);
        painter.setPen(Qt::white);
        painter.setFont(font_);
        painter.drawText(QRectF(13 + 13 + 6, 0, width() - 32, height()), Qt::AlignVCenter, text());
    }

private:
    QFont font_;
};

} // namespace

// ---- info line ----------------------------------------------------------------------------

InfoLine::InfoLine(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("player.info"));
    setFont(kitFont(12, QFont::Medium));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Stores the new values and repaints, but does not resize. The width depends on the text, so the
// card calls place() afterwards.
void InfoLine::setInfo(const Studio::PictureInfo& info) {
    info_ = info;
    setAccessibleName(info.group + QStringLiteral(", Bild ") + QString::number(info.position) +
                      QStringLiteral(" von ") + QString::number(info.total));
    update();
}

// Position 3 of 12 gives " · 3/12". Measuring and drawing both go through here, so they agree on
// the width.
QString InfoLine::suffix() const {
    return QStringLiteral(" · ") + QString::number(info_.position) + u'/' +
           QString::number(info_.total);
}

QSize InfoLine::sizeFor(int room) const {
    // Measured in fractions and rounded up once: rounding the whole line and its parts apart
    // left the name a pixel short of its own width, and it was cut.
    const QFontMetricsF metrics(font());
    const double line =
        metrics.horizontalAdvance(info_.group) + metrics.horizontalAdvance(suffix());
    // A line of 100.4 pixels gets 101 for its text, plus the padding on both sides. A line too
    // long for the room makes the widget exactly `room` wide, and text() then shortens the name.
    const int text = std::min(int(std::ceil(line)), room - 2 * padding);
    return QSize(text + 2 * padding, int(std::ceil(metrics.height())) + 12);
}

// The one definition of where text may stand. text() measures against it and paintEvent() draws
// into it, so what was fitted is what is drawn.
QRectF InfoLine::textRoom() const {
    return QRectF(padding, 0, width() - 2 * padding, height());
}

QString InfoLine::text() const {
    const QFontMetricsF metrics(font());
    const QString tail = suffix();
    // With 120 pixels of room and a count of 40, the name has 80 left: a name of 70 is shown
    // whole, one of 95 is cut to fit 80 with an ellipsis.
    const double room = textRoom().width() - metrics.horizontalAdvance(tail);
    // The count has a fixed size; only the name gives way.
    if (metrics.horizontalAdvance(info_.group) <= room)
        return info_.group + tail;
    return metrics.elidedText(info_.group, Qt::ElideRight, room) + tail;
}

void InfoLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCapsule(painter, QRectF(rect()), QColor(0, 0, 0, 163));
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(textRoom(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, text());
}

// The card of the shown picture.
class Artwork final : public QWidget {
public:
    // Later children lie above earlier ones, so the order in which these are made is the stacking
    // order: pictures, zones, veil, badge, info line. Members are initialised in the order of
    // their declaration, so moving a declaration would change what covers what.
    Artwork(Studio& studio, QWidget* parent)
        : QWidget(parent), studio_(&studio),
          previous_(new Thumb(studio, {}, cardRadius, true, this)),
          picture_(new Thumb(studio, {}, cardRadius, true, this)), back_(new TapZone(this)),
          apply_(new TapZone(this)), next_(new TapZone(this)), veil_(new Veil(this)),
          badge_(new Badge(this)), info_(new InfoLine(this)) {
        setObjectName(QStringLiteral("player.card"));
        setFixedHeight(cardHeight);
        for (Thumb* thumb : {previous_, picture_}) {
            thumb->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto* effect = new QGraphicsOpacityEffect(thumb);
            // The effects are switched on only for a fade. An enabled effect draws its widget
            // through an extra off-screen image, which a still picture does not need.
            effect->setEnabled(false);
            thumb->setGraphicsEffect(effect);
        }
        previous_->hide();
        fade_.setDuration(fadeMs);
        fade_.setEasingCurve(QEasingCurve::InOutQuad);
        fade_.setStartValue(0.0);
        fade_.setEndValue(1.0);
        connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // One value drives both layers in opposite directions: at 0.25 the new picture has an
            // opacity of 0.25 and the old one 0.75.
            const double shown = value.toDouble();
            opacity(picture_)->setOpacity(shown);
            opacity(previous_)->setOpacity(1 - shown);
        });
        // This covers a fade that runs to its end. stop() in mid-fade does not emit finished, so
        // code that breaks a fade off has to tidy up itself.
        connect(&fade_, &QVariantAnimation::finished, this, &Artwork::endFade);

        back_->setObjectName(QStringLiteral("history.previous"));
        next_->setObjectName(QStringLiteral("history.next"));
        apply_->setObjectName(QStringLiteral("player.apply"));
        apply_->setAccessibleName(QStringLiteral("Als Hintergrund setzen"));
        apply_->setToolTip(QStringLiteral("Leertaste · Hintergrund setzen\n"
                                          "Enter · Mehr wie dieses\n"
                                          "↑ · Bildinfo ein-/ausblenden"));
        apply_->act = [this](const QString& name) {
            if (!studio_)
                return;
            // The names come from the list refresh() sets. The second one changes between showing
            // and hiding the info, so just the first is compared and any other name means the
            // toggle.
            studio_->handlePictureKey(name == QStringLiteral("Mehr wie dieses")
                                          ? MenuAction::moreLikeThis
                                          : MenuAction::togglePictureInfo,
                                      false);
        };
        connect(back_, &QAbstractButton::clicked, this, [this] { step(-1); });
        connect(next_, &QAbstractButton::clicked, this, [this] { step(1); });
        connect(apply_, &QAbstractButton::clicked, this, [this] {
            if (studio_)
                auto setting = studio_->setNow();
        });
    }

    std::function<void(QPoint)> menuRequested;
    // Read when a refresh brings a different picture; it does not break off a fade already
    // running.
    bool reduceMotion = false;

    // Brings every layer in line with the studio. The picture is settled first, because the fade
    // depends on what was shown before, and the geometry last, because it depends on the texts and
    // the badge's height above the edge.
    void refresh() {
        if (!studio_)
            return;
        const Studio& s = *studio_;
        const qsizetype scope = scopeCount(s.state);
        const bool idle = s.busy.isEmpty();
        const Picture shown = s.current();

        const bool layer = scope > 0;
        if (layer) {
            // A fade needs a running preview, motion allowed, a visible card and a picture already
            // showing. Without the last condition the first picture would fade in from nothing; it
            // appears at once instead.
            const bool fades = s.previewID && !reduceMotion && isVisible() && !picture_->isHidden();
            // The studio reports many changes that leave the picture alone. Comparing ids keeps
            // them from restarting a fade or loading the picture again.
            if (picture_->id() != shown.id) {
                if (fades)
                    startFade(shown.id);
                else
                    show(shown.id);
            }
        } else {
            // With no picture in the selection the card can still be shown for its progress veil.
            // A fade in progress is ended and the old picture let go, so that it does not show
            // through.
            fade_.stop();
            endFade();
            picture_->setID(std::nullopt);
        }
        // Comes after the fade was decided, since that test asks whether the picture was hidden
        // until now.
        picture_->setVisible(layer);

        // No zone is shown while the studio is busy. When it is idle, one picture leaves just the
        // middle zone usable, and two or more also enable the sides.
        const bool zones = layer && idle;
        const bool sides = scope >= 2;
        const struct {
            TapZone* zone;
            QString label;
            QString help;
        } edges[] = {
            {back_, QStringLiteral("Vorheriges Bild"), QStringLiteral("Vorheriges Bild (←)")},
            {next_, QStringLiteral("Nächstes Bild"),
             QStringLiteral("Nächstes Bild (→)\n") +
                 Wording::forLinux(QStringLiteral("⌥→ · Nächstes Bild als Hintergrund setzen"))},
        };
        for (const auto& edge : edges) {
            edge.zone->setVisible(zones);
            edge.zone->setEnabled(sides);
            // A disabled side zone loses its name and its tip, so that nothing announces a step
            // that is not possible.
            edge.zone->setAccessibleName(sides ? edge.label : QString());
            edge.zone->setToolTip(sides ? edge.help : QString());
        }
        apply_->setVisible(zones);
        apply_->value = shown.title;
        apply_->actions = {QStringLiteral("Mehr wie dieses"),
                           s.showsPictureInfo ? QStringLiteral("Bildinfo ausblenden")
                                              : QStringLiteral("Bildinfo einblenden")};

        veil_->setVisible(!idle);
        veil_->setText(s.busy);
        badge_->setVisible(idle && s.didSetCurrent());
        // With the picture info on, the badge moves up from 14 to 48 pixels above the lower edge
        // to clear the info line there.
        badgeBottom_ = s.showsPictureInfo ? 48 : 14;
        const std::optional<Studio::PictureInfo> info = s.pictureInfo();
        info_->setVisible(info.has_value());
        if (info)
            info_->setInfo(*info);
        // The badge's distance and the info line's text may both have changed, and neither causes
        // a resize event, so the children are placed here by hand.
        place();
    }

    // The zones' widths on a card `width` wide: a fifth at each side, the rest in the middle.
    static int edgeWidth(int width) { return qRound(width / 5.0); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (menuRequested)
            menuRequested(event->globalPos());
    }

private:
    static QGraphicsOpacityEffect* opacity(Thumb* thumb) {
        // The cast is unchecked. It relies on the constructor having given both thumbnails an
        // opacity effect, so pass nothing but those two.
        return static_cast<QGraphicsOpacityEffect*>(thumb->graphicsEffect());
    }

    void step(int offset) {
        if (studio_)
            studio_->step(offset);
    }

    // Changes the picture without a fade. A running fade is broken off first, or its next step
    // would change the opacities again.
    void show(const QString& id) {
        fade_.stop();
        endFade();
        picture_->setID(id);
    }

    void startFade(const QString& id) {
        fade_.stop();
        // The old id is handed over before picture_ takes the new one. If a fade is still running,
        // its incoming picture becomes the outgoing one and starts at full opacity, so two layers
        // are enough for any number of quick changes.
        previous_->setID(picture_->id());
        previous_->show();
        previous_->stackUnder(picture_);
        picture_->setID(id);
        for (Thumb* thumb : {previous_, picture_})
            opacity(thumb)->setEnabled(true);
        // The starting opacities are set together with the new id, so the new picture is not seen
        // at full strength before the animation begins.
        opacity(picture_)->setOpacity(0);
        opacity(previous_)->setOpacity(1);
        fade_.start();
    }

    // Returns to the resting state: one picture, drawn without effects. It can be called when no
    // fade has run, as show() does.
    void endFade() {
        previous_->hide();
        previous_->setID(std::nullopt);
        opacity(picture_)->setEnabled(false);
        opacity(previous_)->setEnabled(false);
    }

    void place() {
        const QRect all = rect();
        previous_->setGeometry(all);
        picture_->setGeometry(all);
        veil_->setGeometry(all);
        // A card 336 wide gets sides of 67, from 67.2 rounded, and a middle of 336 − 2 × 67 = 202.
        // The middle takes what rounding leaves, so the zones meet without a gap or an overlap.
        const int edge = edgeWidth(all.width());
        back_->setGeometry(0, 0, edge, all.height());
        apply_->setGeometry(edge, 0, all.width() - 2 * edge, all.height());
        next_->setGeometry(all.width() - edge, 0, edge, all.height());

        const QSize badge = badge_->sizeHint();
        // Centred by whole pixels: a badge of 145 on a card 336 wide starts at 191 / 2 = 95.
        badge_->setGeometry((all.width() - badge.width()) / 2,
                            all.height() - badgeBottom_ - badge.height(), badge.width(),
                            badge.height());
        // Ten pixels stay free on either side, so on a card 336 wide the line takes at most 316
        // and shortens its name beyond that.
        const QSize info = info_->sizeFor(all.width() - 20);
        info_->setGeometry(10, all.height() - 10 - info.height(), info.width(), info.height());
    }

    QPointer<Studio> studio_;
    Thumb* previous_;
    Thumb* picture_;
    TapZone* back_;
    TapZone* apply_;
    TapZone* next_;
    Veil* veil_;
    Badge* badge_;
    InfoLine* info_;
    // Kept as a member because a resize places the badge again without going through refresh().
    int badgeBottom_ = 14;
    QVariantAnimation fade_;
};

Home::Home(Studio& studio, ShellActions actions, QWidget* parent)
    : QWidget(parent), studio_(&studio), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("home"));
    pages_ = new QStackedLayout(this);

    welcome_ = new Welcome(studio, this);
    pages_->addWidget(welcome_);

    auto* cardPage = new QWidget(this);
    auto* cardColumn = new QVBoxLayout(cardPage);
    cardColumn->setContentsMargins(12, 0, 12, 0);
    card_ = new Artwork(studio, cardPage);
    card_->menuRequested = [this](QPoint at) {
        QMenu* menu = contextMenu().release();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // A menu that is not opened does not close either, so WA_DeleteOnClose would not free an
        // empty one; it is deleted here.
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        menu->popup(at);
    };
    cardColumn->addWidget(card_);
    cardColumn->addStretch(1);
    pages_->addWidget(cardPage);

    empty_ = buildEmptySelection();
    pages_->addWidget(empty_);

    connect(&studio, &Studio::changed, this, &Home::refresh);
    // All three pages exist by now, which refresh() needs because it may pick any of them.
    refresh();
}

Home::~Home() = default;

// The order of the tests matters. The welcome needs no pictures, an empty trash, no work under way
// and a writable collection. A first import into an empty collection therefore goes to the card,
// where its progress shows, and deleting the last picture leads to the empty selection, from which
// the trash can be reached.
Home::Shows Home::choice(const Studio& studio) {
    const CollectionState& state = studio.state;
    if (state.pictures.isEmpty() && !trashHolds(state) && studio.busy.isEmpty() &&
        !studio.readOnly())
        return Shows::welcome;
    if (!studio.busy.isEmpty() || scopeCount(state) > 0)
        return Shows::card;
    return Shows::emptySelection;
}

// Reads the page in front instead of calling choice() again, so it answers for the last refresh,
// even if the studio has changed since.
Home::Shows Home::shows() const {
    QWidget* page = pages_->currentWidget();
    return page == welcome_ ? Shows::welcome : page == empty_ ? Shows::emptySelection : Shows::card;
}

void Home::setReduceMotion(bool reduce) {
    card_->reduceMotion = reduce;
}

QWidget* Home::buildEmptySelection() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 20);
    column->setSpacing(13);
    column->addStretch(1);
    auto* symbol = new SymbolView(QStringLiteral("photo.on.rectangle"), 27, page);
    symbol->setFixedSize(34, 34);
    secondaryStyle(symbol);
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    emptyText_ = new QLabel(QStringLiteral("Diese Auswahl enthält keine Bilder."), page);
    emptyText_->setFont(kitFont(13, QFont::Normal));
    column->addWidget(emptyText_, 0, Qt::AlignHCenter);

    // Adds one button to the column. The call receives the studio as an argument and runs only
    // while the studio exists, so the callers below need no check of their own.
    const auto button = [&](const QString& text, const char* name, double size,
                            std::function<void(Studio&)> call) {
        auto* made = new TextButton(text, kitFont(size, QFont::Normal), page);
        made->setObjectName(QString::fromLatin1(name));
        connect(made, &QAbstractButton::clicked, this, [this, call = std::move(call)] {
            if (studio_)
                call(*studio_);
        });
        column->addWidget(made, 0, Qt::AlignHCenter);
        return made;
    };
    emptyCollections_ = button(QStringLiteral("Sammlungen auswählen"), "home.empty.collections", 13,
                               [](Studio& s) { s.chooseCategories(std::nullopt); });
    // Its pointer is not kept, because adding a picture is offered whatever the reason for the
    // empty page; the other two buttons are shown or hidden by refresh().
    button(QStringLiteral("Bild hinzufügen"), "home.empty.add", 13,
           [](Studio& s) { s.show(Route::Case::add); });
    emptyTrash_ = button(QStringLiteral("Zuletzt gelöscht"), "home.empty.trash", 11,
                         [](Studio& s) { s.show(Route::Case::trash); });
    column->addStretch(1);
    return page;
}

void Home::refresh() {
    if (!studio_)
        return;
    switch (choice(*studio_)) {
    case Shows::welcome:
        pages_->setCurrentWidget(welcome_);
        break;
    case Shows::card:
        // The page comes forward before the card is refreshed, since the card's fade test asks
        // whether it is visible. A card behind another page keeps its old contents until it is
        // shown again.
        pages_->setCurrentWidget(card_->parentWidget());
        card_->refresh();
        break;
    case Shows::emptySelection: {
        const std::optional<TextSet>& filter = studio_->state.preferences.categories;
        // A filter that is set but empty counts as none. The text and the button for collections
        // then stay hidden, as no filter is to blame for the missing pictures.
        const bool filtered = filter && !filter->empty();
        emptyText_->setVisible(filtered);
        emptyCollections_->setVisible(filtered);
        emptyTrash_->setVisible(trashHolds(studio_->state));
        pages_->setCurrentWidget(empty_);
        break;
    }
    }
}

// Builds the menu for the picture shown now. The result has no entries when the studio is gone or
// busy or the selection is empty, so a caller has to test for that before opening it.
std::unique_ptr<QMenu> Home::contextMenu() {
    // Owned by the caller alone: a menu may stay open past the screen.
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("player.menu"));
    dressMenu(menu.get(), palette());
    menu->setToolTipsVisible(true);
    if (!studio_ || !studio_->busy.isEmpty())
        return menu;
    Studio& studio = *studio_;
    const qsizetype scope = scopeCount(studio.state);
    if (scope == 0)
        return menu;
    // Picture and file are copied, so entries that act on the picture still mean the one the menu
    // was opened on, even if the preview moves on meanwhile.
    const Picture picture = studio.current();
    const QString file = studio.files.url(picture);
    QMenu* m = menu.get();
    QPointer<Studio> held(&studio);
    // Adds an entry whose handler gets the studio, provided it still exists. The handler belongs
    // to the menu and holds no pointer to this screen, so it keeps working after the screen has
    // closed.
    const auto item = [&](const QString& text, std::function<void(Studio&)> call) {
        QAction* made = m->addAction(text);
        connect(made, &QAction::triggered, m, [held, call = std::move(call)] {
            if (held)
                call(*held);
        });
        return made;
    };

    m->addAction(new VariationAction(studio, picture, actions_.prepareVariation, m));
    new CategoryActions(studio, picture, m);
    item(studio.state.plays(picture) ? QStringLiteral("Aus täglichem Wechsel nehmen")
                                     : QStringLiteral("In täglichen Wechsel aufnehmen"),
         [picture](Studio& s) { s.toggleRotation(picture); });
    m->addSeparator();
    m->addMenu(new KeepMenu(studio, picture, m));
    if (scope >= 2) {
        QAction* slideshow =
            item(studio.previewID ? QStringLiteral("Vorschau pausieren")
                                  : QStringLiteral("Automatische Vorschau · alle 5 Sekunden"),
                 [](Studio& s) {
                     // Read before the toggle, which may change previewID; afterwards it would no
                     // longer tell whether the preview had been running.
                     const bool running = s.previewID.has_value();
                     s.toggleSlideshow();
                     // Stopping does not tell the screens by itself.
                     if (running)
                         Q_EMIT s.changed();
                 });
        slideshow->setToolTip(
            QStringLiteral("Nur die Vorschau wechselt. Der Hintergrund bleibt gleich."));
    }
    item(QStringLiteral("Überrasch mi"), [](Studio& s) { s.shuffle(); });
    item(QStringLiteral("Grosse Vorschau"), [file](Studio& s) {
        // `enlarge` is a hook that may be unset, and calling an empty std::function would throw.
        if (s.enlarge)
            s.enlarge(file);
    });
    m->addAction(new RenameAction(studio, RenameItem::picture(picture.id), m));
    QAction* reveal = m->addAction(Wording::forLinux(QStringLiteral("Im Finder zeigen")));
    // The function is copied out of actions_, so the entry does not depend on this screen still
    // existing.
    connect(reveal, &QAction::triggered, m, [reveal = actions_.reveal, file] {
        if (reveal)
            reveal(file);
    });
    if (const std::optional<QString> model = picture.modelName())
        m->addAction(Wording::forLinux(QStringLiteral("Erstellt mit ") + *model))
            ->setEnabled(false);
    m->addSeparator();
    // The id alone is captured, as removing needs nothing else of the picture.
    QAction* remove =
        item(QStringLiteral("Bild löschen"), [id = picture.id](Studio& s) { s.removePicture(id); });
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    // The first call met an empty menu and serves the early returns; this one runs with the
    // entries and the submenu in place.
    dressMenu(m, palette());
    return menu;
}
