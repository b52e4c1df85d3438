/*
 * Keeps one window in step with the controller by rebuilding or adjusting its parts each time the
 * controller reports a change. Every change arrives at refresh(), which sets colours, swaps header
 * and screen when the route differs from the one last shown, then updates buttons, the floating
 * notice and the fixed size. Clicks travel the other way: the slots call the controller, and a
 * resulting route change comes back through the same signal rather than by touching the widgets
 * directly. Header pointers such as title_ and trash_ are null when the current route has no such
 * part, so refresh() tests them before use.
 */
#include "screens/panel.h"

#include "controller/studio.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/symbols.h"
#include "kit/wordmark.h"
#include "platform/wording.h"
#include "screens/add_view.h"
#include "screens/board.h"
#include "screens/category_view.h"
#include "screens/creation/confirm.h"
#include "screens/deleted_pictures.h"
#include "screens/home.h"
#include "screens/reference_picker.h"
#include "screens/rename_view.h"
#include "screens/service_notice.h"
#include "screens/settings/settings_view.h"
#include "screens/source_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The label of a button: a symbol and a text in a row.
QWidget* symbolAndText(const QString& icon, double iconSize, QSize iconFrame, const QString& text,
                       const QFont& font, int spacing, int padding, int height) {
    // Created without a parent: the caller has to hand it to a widget that takes it in, as the
    // header does with Press.
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(spacing);
    auto* symbol = new SymbolView(icon, iconSize);
    symbol->setFixedSize(iconFrame);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* words = new QLabel(text);
    // buildHeader() finds the title label by this object name to change its text later, so the two
    // strings must stay equal.
    words->setObjectName(QStringLiteral("label"));
    words->setFont(font);
    words->setTextFormat(Qt::PlainText);
    row->addWidget(words, 0, Qt::AlignVCenter);
    label->setFixedHeight(height);
    // With both directions fixed the row keeps its hinted width, and spare room in the header goes
    // to the stretch instead.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

} // namespace

// The small bar of a problem or a notice, with its undo and close buttons.
class NoticeBar final : public NoticeCard {
public:
    // Builds the parts once with no text and an unnamed symbol; present() fills them for each
    // state. The Panel connects the buttons through undo() and close(), so the bar itself never
    // changes the controller.
    explicit NoticeBar(QWidget* parent)
        : NoticeCard(parent), symbol_(new SymbolView(QString(), 13, this)), text_(new QLabel(this)),
          undo_(new TextButton(QStringLiteral("Rückgängig"), kitFont(12, QFont::DemiBold), this)),
          close_(new SymbolButton(QStringLiteral("xmark"), 12, 20, this)) {
        // Neither a click nor the Tab key moves the keyboard focus here, so closing the bar leaves
        // the focus where it was.
        close_->setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("notice"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(9);
        symbol_->setFixedSize(15, 15);
        row->addWidget(symbol_, 0, Qt::AlignVCenter);
        text_->setObjectName(QStringLiteral("notice.text"));
        text_->setFont(kitFont(12, QFont::Medium));
        // Messages are shown literally, so angle brackets in an error text or a title are not read
        // as markup.
        text_->setTextFormat(Qt::PlainText);
        // Wrapping makes the height depend on the width, which is why placeNotice() asks for
        // heightForWidth() before the size hint.
        text_->setWordWrap(true);
        text_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        row->addWidget(text_, 1, Qt::AlignVCenter);
        undo_->setObjectName(QStringLiteral("picture.undo"));
        row->addWidget(undo_, 0, Qt::AlignVCenter);
        close_->setObjectName(QStringLiteral("notice.close"));
        close_->setAccessibleName(QStringLiteral("Schliessen"));
        row->addWidget(close_, 0, Qt::AlignVCenter);
    }

    QAbstractButton* undo() const { return undo_; }
    QAbstractButton* close() const { return close_; }

    // A problem takes precedence over a message: with both set, the warning symbol and the error
    // text appear and the message is not shown. The caller has to run placeNotice() afterwards,
    // since a new text can need a different height.
    void present(const Studio& studio) {
        const bool problem = !studio.problem.isEmpty();
        symbol_->setName(problem ? QStringLiteral("exclamationmark.triangle.fill")
                                 : QStringLiteral("info.circle.fill"));
        text_->setText(problem ? studio.errorText() : studio.message);
        // Undo belongs to messages only. With a problem present the button stays hidden even if
        // undoID still holds a value.
        undo_->setVisible(!problem && studio.undoID.has_value());
        setVisible(true);
    }

private:
    SymbolView* symbol_;
    QLabel* text_;
    TextButton* undo_;
    SymbolButton* close_;
};

// The column and both notices must exist before the closing refresh(), which uses them and builds
// the first header and screen because shown_ is still empty. That first refresh also emits
// sizeChanged, but nobody outside can be connected yet, so the creator has to read the initial
// size itself.
Panel::Panel(Studio& studio, ShellActions actions, std::function<void()> quit, QWidget* parent)
    : QWidget(parent), studio_(&studio), actions_(std::move(actions)), quit_(std::move(quit)) {
    setObjectName(QStringLiteral("panel"));
    setAutoFillBackground(true);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    notice_ = new NoticeBar(this);
    notice_->hide();
    serviceNotice_ = new ServiceNotice(studio, actions_, this);
    connect(notice_->undo(), &QAbstractButton::clicked, this, [this] {
        // The ID is read at the moment of the click, so the button acts on the latest undoable
        // picture and does nothing once the ID is gone.
        if (studio_ && studio_->undoID)
            studio_->restorePicture(*studio_->undoID, true);
    });
    connect(notice_->close(), &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->clearIssue();
    });
    connect(&studio, &Studio::changed, this, &Panel::refresh);
    refresh();
}

// Names are gathered only for the collections route, as no other height depends on them.
QSize Panel::size(const Studio& studio) {
    return QSize(panelWidth, height(studio, studio.route().kind == Route::Case::collections
                                                ? std::optional(studio.categoryNames())
                                                : std::nullopt));
}

int Panel::height(const Studio& studio, const std::optional<QList<QString>>& names) {
    switch (studio.route().kind) {
    case Route::Case::home:
        return 284;
    case Route::Case::add:
        return 271;
    case Route::Case::rename:
        return 201;
    case Route::Case::render:
        // The input can change while the route stays the same, so refresh() recomputes the height
        // on every change and not just after a rebuild.
        return studio.artInput.mixPool ? 484 : 539;
    case Route::Case::collections: {
        // Two rows without names, at most four.
        const qsizetype n = names ? names->size() : studio.categoryNames().size();
        // (n + 3) / 3 in whole numbers is (n + 1) / 3 rounded up: room for the names and one more
        // cell, three to a row. Two names give 5 / 3 = 1 row, three give 6 / 3 = 2. Without names
        // the result 1 is raised to 2, and twelve names give 5, cut to 4.
        const qsizetype rows =
            std::min<qsizetype>(std::max<qsizetype>((n + 3) / 3, n == 0 ? 2 : 1), 4);
        // Each row is 76 high with gaps of 8 between rows, plus a constant 100. Five names make 2
        // rows: 152 + 8 + 100 = 260. The limit of 4 rows gives 304 + 24 + 100 = 428.
        return int(76 * rows + 8 * (rows - 1) + 100);
    }
    // Naming these kinds instead of using a default lets a compiler with switch warnings point out
    // a new route kind that has no height yet.
    case Route::Case::categories:
    case Route::Case::settings:
    case Route::Case::sources:
    case Route::Case::references:
    case Route::Case::trash:
        break;
    }
    return 539;
}

// Also called by refresh() for a header that is already built, because the render title can change
// without a route change.
QString Panel::pageTitle(const Studio& studio) {
    switch (studio.route().kind) {
    case Route::Case::collections:
        return QStringLiteral("Sammlungen");
    case Route::Case::categories:
        return QStringLiteral("Sammlung ändern");
    case Route::Case::home:
        return QStringLiteral("Halvea");
    case Route::Case::add:
        return QStringLiteral("Bild hinzufügen");
    case Route::Case::settings:
        return QStringLiteral("Einstellungen");
    case Route::Case::render:
        // The order decides when several conditions hold: a mix comes first, then a variation,
        // then a file. A variation whose input also has a file title therefore reads "Mehr wie
        // dieses".
        if (studio.artInput.mixPool)
            return QStringLiteral("Bilder mischen");
        if (studio.makingVariation)
            return QStringLiteral("Mehr wie dieses");
        if (studio.artInput.fileTitle)
            return QStringLiteral("Aus Datei");
        return QStringLiteral("Aus Zwischenablage");
    case Route::Case::sources:
        return QStringLiteral("Bilder für die KI");
    case Route::Case::references:
        return QStringLiteral("Weitere Vorlagen");
    case Route::Case::trash:
        return QStringLiteral("Zuletzt gelöscht");
    case Route::Case::rename:
        return QStringLiteral("Bild umbenennen");
    }
    return {};
}

// The service notice needs both a problem text and a classified issue; an issue without a text
// does not bring it up. A problem is shown on home too, since only plain messages give way to the
// badge there.
Panel::Notice Panel::notice(const Studio& studio) {
    if (!studio.problem.isEmpty() && studio.serviceIssue)
        return Notice::service;
    // On home the picture just set carries its notice as a badge instead.
    if (!studio.problem.isEmpty() ||
        (!studio.message.isEmpty() &&
         (studio.route().kind != Route::Case::home || !studio.didSetCurrent())))
        return Notice::bar;
    return Notice::none;
}

// The order matters. A rebuild comes first, because new header parts start enabled and visible and
// must then receive the busy state, title and visibility below. The notice is filled before it is
// placed, and the size is settled last.
void Panel::refresh() {
    if (!studio_)
        return;
    const Studio& s = *studio_;
    const bool dark = s.state.preferences.darkAppearance.value_or(false);
    // dark_ starts empty, so the first call always sets a palette; later calls do so only when the
    // preference flips.
    if (dark_ != dark) {
        dark_ = dark;
        setPalette(Ink::palette(dark));
    }
    // Gathering the names walks the whole library: once per change, shared with the board.
    std::optional<QList<QString>> names;
    if (s.route().kind == Route::Case::collections)
        names = s.categoryNames();
    // A rebuilt board receives the names in its constructor, so takeNames() is needed only while
    // the same board stays on screen.
    if (shown_ != s.route())
        rebuild(names);
    else if (board_ && names)
        board_->takeNames(*names);

    // An empty busy text means idle. The way back and the power button are not in this list and
    // stay usable during work.
    const bool idle = s.busy.isEmpty();
    for (QWidget* locked : std::as_const(busyLocked_))
        locked->setEnabled(idle);
    if (title_)
        title_->setText(pageTitle(s));
    // The list is optional: both a missing and an empty one hide the button.
    if (trash_)
        trash_->setVisible(s.state.removed && !s.state.removed->isEmpty());
    if (saveOnly_)
        saveOnly_->setVisible(s.artInput.isPaste());

    const Notice floating = notice(s);
    if (floating == Notice::bar)
        notice_->present(s);
    else
        notice_->hide();
    if (floating == Notice::service)
        serviceNotice_->present();
    else
        serviceNotice_->hide();
    placeNotice();

    const QSize wanted(panelWidth, height(s, names));
    // size_ starts as an invalid QSize, so the first call always passes. Afterwards the signal is
    // sent only for a real change, not for every change of the controller.
    if (wanted != size_) {
        size_ = wanted;
        setFixedSize(wanted);
        Q_EMIT sizeChanged(wanted);
    }
}

// setFixedSize() in refresh() comes after the notice was placed, so a new size needs this second
// placement.
void Panel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeNotice();
}

void Panel::placeNotice() {
    for (QWidget* floating :
         {static_cast<QWidget*>(notice_), static_cast<QWidget*>(serviceNotice_)}) {
        // isHidden() tells whether the notice itself was hidden. isVisible() would also be false
        // while the whole panel is closed, and the notice would then open in an outdated place.
        if (floating->isHidden())
            continue;
        const int width = this->width() - 2 * 14;
        const int height = floating->hasHeightForWidth() ? floating->heightForWidth(width)
                                                         : floating->sizeHint().height();
        // At a panel width of 376 the notice is 376 - 28 = 348 wide. Its top at 49 overlaps the
        // 52-pixel header by 3 pixels, so it has to be raised above its siblings.
        floating->setGeometry(14, 49, width, height);
        floating->raise();
    }
}

// The cast gives null for every other screen and before one exists, so this may be called at any
// time.
void Panel::forgetTypedKey() {
    if (auto* settings = qobject_cast<SettingsView*>(screen_))
        settings->forgetKey();
}

void Panel::setReduceMotion(bool reduce) {
    // Kept even when home is not showing: buildScreen() hands the value to the next Home it
    // creates.
    reduceMotion_ = reduce;
    if (auto* home = qobject_cast<Home*>(screen_))
        home->setReduceMotion(reduce);
}

// Needs a live studio_, which refresh() checks. The old widgets leave the column before the new
// ones are added, so the header always ends up above the screen.
void Panel::rebuild(const std::optional<QList<QString>>& names) {
    const Route route = studio_->route();
    // Recorded before building, so that a change signalled during construction with the same route
    // does not start a second rebuild.
    shown_ = route;
    // A click inside the old screen may be what changed the route: the old parts go later.
    for (QWidget* old : {header_, screen_}) {
        if (!old)
            continue;
        // Until the event loop deletes them, the old widgets still exist and would react to
        // controller changes meant for another route. The receiver filter cuts the links to the
        // screen and its descendants only; the panel's own link to refresh() stays.
        disconnect(studio_, nullptr, old, nullptr);
        for (QObject* inner : old->findChildren<QObject*>())
            disconnect(studio_, nullptr, inner, nullptr);
        column_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    header_ = buildHeader(route);
    column_->addWidget(header_);
    screen_ = buildScreen(route, names);
    column_->addWidget(screen_, 1);
    // Shown at once, not with the layout's next pass, so that they count as shown right away.
    header_->show();
    screen_->show();
    // Newly created siblings lie on top of older ones, so both notices have to be brought forward
    // again.
    notice_->raise();
    serviceNotice_->raise();
}

QWidget* Panel::buildHeader(const Route& route) {
    // These pointers refer to parts of the old header, which is about to be deleted. They are
    // cleared first because not every route sets them again, and refresh() would otherwise use
    // dead widgets.
    busyLocked_.clear();
    title_ = nullptr;
    trash_ = nullptr;
    saveOnly_ = nullptr;

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(headerHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 0, 11, 0);
    row->setSpacing(2);
    // Wraps an operation on the controller into a slot that does nothing once the controller is
    // gone. The operation is copied into the slot, so it outlives this function and the local
    // button table.
    const auto call = [this](auto operation) {
        return [this, operation] {
            if (studio_)
                operation(*studio_);
        };
    };
    const auto glyph = [&](const QString& icon, const QString& hint, const QString& name) {
        auto* made = new Glyph(icon, hint, header);
        if (!name.isEmpty())
            made->setObjectName(name);
        return made;
    };

    if (route.kind == Route::Case::home) {
        row->addSpacing(8);
        row->addWidget(new Wordmark(header), 0, Qt::AlignVCenter);
        if (studio_->files.isTrial()) {
            row->addSpacing(9);
            QWidget* label =
                symbolAndText(QStringLiteral("arrow.uturn.backward"), 11, QSize(12, 12),
                              QStringLiteral("Testprofil"), kitFont(11, QFont::Medium), 4, 7, 26);
            // The style goes to the symbol and the text separately, since both are child widgets
            // of the label.
            for (QWidget* part : label->findChildren<QWidget*>())
                secondaryStyle(part);
            auto* back = new Press(label, false, true, 8, header);
            back->setObjectName(QStringLiteral("profile.return"));
            back->setAccessibleName(QStringLiteral("Testprofil · Zurück zu meinen Bildern"));
            back->setToolTip(QStringLiteral(
                "Zurück zu meinen Bildern. Deine Testbilder bleiben separat gespeichert."));
            connect(back, &QAbstractButton::clicked, this, call([](Studio& s) {
                        // switchProfile is a callback that may be unset; the press then has no
                        // effect.
                        if (s.switchProfile)
                            s.switchProfile();
                    }));
            row->addWidget(back, 0, Qt::AlignVCenter);
            busyLocked_ << back;
        }
    } else {
        QWidget* label = symbolAndText(QStringLiteral("chevron.left"), 15, QSize(20, 38),
                                       pageTitle(*studio_), kitFont(16, QFont::DemiBold), 7, 8, 40);
        // Remembered so that refresh() can retitle the header in place, for example when the
        // render input changes.
        title_ = label->findChild<QLabel*>(QStringLiteral("label"));
        auto* back = new Press(label, false, false, 10, header);
        back->setObjectName(QStringLiteral("navigation.back"));
        back->setAccessibleName(QStringLiteral("Zurück"));
        back->setToolTip(QStringLiteral("Zurück (Esc)"));
        connect(back, &QAbstractButton::clicked, this, call([](Studio& s) { s.goBack(); }));
        row->addWidget(back, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);

    switch (route.kind) {
    case Route::Case::home: {
        const struct {
            QString icon, hint, name;
            std::function<void(Studio&)> operation;
        } buttons[] = {
            {QStringLiteral("square.grid.2x2"), QStringLiteral("Sammlungen"),
             QStringLiteral("home.collections"),
             [](Studio& s) { s.chooseCategories(std::nullopt); }},
            {QStringLiteral("plus"), Wording::forLinux(QStringLiteral("Bild hinzufügen · ⌘V")),
             QStringLiteral("plus"), [](Studio& s) { s.show(Route::Case::add); }},
            {QStringLiteral("gearshape"), QStringLiteral("Einstellungen"),
             QStringLiteral("gearshape"), [](Studio& s) { s.show(Route::Case::settings); }},
        };
        for (const auto& button : buttons) {
            Glyph* made = glyph(button.icon, button.hint, button.name);
            connect(made, &QAbstractButton::clicked, this, call(button.operation));
            row->addWidget(made, 0, Qt::AlignVCenter);
            busyLocked_ << made;
        }
        break;
    }
    case Route::Case::collections: {
        Glyph* trash = glyph(QStringLiteral("trash"), QStringLiteral("Zuletzt gelöscht"),
                             QStringLiteral("pictures.trash"));
        connect(trash, &QAbstractButton::clicked, this,
                call([](Studio& s) { s.show(Route::Case::trash); }));
        row->addWidget(trash, 0, Qt::AlignVCenter);
        // Whether it shows is decided by refresh(), which runs on after the rebuild, and again on
        // each later change.
        trash_ = trash;
        break;
    }
    case Route::Case::settings: {
        Glyph* power = glyph(QStringLiteral("power"), QStringLiteral("Halvea beenden"),
                             QStringLiteral("power"));
        connect(power, &QAbstractButton::clicked, this, [this] {
            if (quit_)
                quit_();
        });
        row->addWidget(power, 0, Qt::AlignVCenter);
        break;
    }
    case Route::Case::render: {
        // Always created for this route; refresh() hides it unless the input is a paste.
        saveOnly_ =
            new TextButton(QStringLiteral("Nur speichern"), kitFont(12.5, QFont::Medium), header);
        saveOnly_->setObjectName(QStringLiteral("render.local"));
        saveOnly_->setToolTip(QStringLiteral("Ohne KI lokal in Bilder sichern"));
        connect(saveOnly_, &QAbstractButton::clicked, this,
                call([](Studio& s) { s.saveOriginal(); }));
        row->addWidget(saveOnly_, 0, Qt::AlignVCenter);
        row->addSpacing(7);
        busyLocked_ << saveOnly_;
        break;
    }
    default:
        break;
    }
    return header;
}

QWidget* Panel::buildScreen(const Route& route, const std::optional<QList<QString>>& names) {
    // Cleared first because only the collections case sets it. Otherwise refresh() would pass
    // names to a board that is already due for deletion.
    board_ = nullptr;
    switch (route.kind) {
    case Route::Case::home: {
        auto* home = new Home(*studio_, actions_, this);
        home->setReduceMotion(reduceMotion_);
        return home;
    }
    case Route::Case::collections:
        return board_ = new CollectionBoard(*studio_, actions_, names, this);
    case Route::Case::render:
        return new Confirm(*studio_, this);
    case Route::Case::rename:
        // A rename route without an item has nothing to edit and falls through to the empty page
        // at the end.
        if (route.item)
            return new RenameView(*studio_, *route.item, this);
        break;
    case Route::Case::add:
        return new AddView(*studio_, this);
    case Route::Case::sources:
        return new SourcePicker(*studio_, this);
    case Route::Case::categories:
        return new CategoryView(*studio_, this);
    case Route::Case::references:
        return new ReferencePicker(*studio_, this);
    case Route::Case::trash:
        return new DeletedPictures(*studio_, this);
    case Route::Case::settings:
        return new SettingsView(*studio_, actions_, quit_, this);
    default:
        break;
    }
    // The other screens come with their own work; until then the route shows an empty page.
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("screen.pending"));
    return empty;
}
