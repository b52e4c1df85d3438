/*
 * Shows the last step before a picture is created, as one of three pages: a draft made from one
 * picture, a mix of several, or an empty page. The Studio holds the input; the widgets write into
 * its artInput and emit Studio::changed, which leads back to refresh(). That method picks the page
 * through layout(), has rebuild() replace it when the kind changes, and then sets texts,
 * visibility and enabling from the state. Only the open analysis confirmation and the last shown
 * provider are kept here. Creation and analysis run as coroutines that may outlive the screen.
 */
#include "screens/creation/confirm.h"

#include "controller/studio.h"
#include "kit/elided_label.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/link_button.h"
#include "kit/picture_grid.h"
#include "kit/segmented.h"
#include "kit/spinner.h"
#include "kit/switch.h"
#include "kit/symbols.h"
#include "kit/thumb.h"
#include "model/graphemes.h"
#include "model/topic.h"
#include "platform/clock.h"
#include "platform/wording.h"
#include "screens/creation/creation_controls.h"
#include "screens/creation/group_button.h"
#include "screens/creation/guide_artwork.h"
#include "screens/creation/provider_row.h"
#include "services/pricing.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString providerName(ImageProvider provider) {
    return Wording::forLinux(name(provider));
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // A plain frame is drawn in the WindowText colour, which is the one the palette below changes.
    // A raised or sunken frame would take its colours from other roles.
    line->setFrameShadow(QFrame::Plain);
    QPalette faint = line->palette();
    faint.setColor(QPalette::WindowText, Ink::faded(Ink::secondary(Ink::isDark(faint)), 0.4));
    line->setPalette(faint);
    return line;
}

// The badge over the header picture that opens the choice of extra references.
class ReferenceBadge final : public QAbstractButton {
public:
    explicit ReferenceBadge(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("art.references"));
        setAccessibleName(QStringLiteral("Weitere Vorlagen auswählen"));
        setToolTip(QStringLiteral("Bis zu zwei weitere Bilder für den Stil hinzufügen"));
        setCursor(Qt::PointingHandCursor);
    }

    // The number counts the main picture too, so two examples show "3", while none leaves just the
    // symbol. Without examples the width is 5 + 7 + 13 + 7 + 5 = 37 and the height 34. A number
    // adds a gap of 4 and its own width. paintEvent() uses the same figures, so both must change
    // together.
    void setCount(qsizetype examples) {
        count_ = examples;
        setText(examples == 0 ? QString() : QString::number(examples + 1));
        const QFontMetrics metrics(kitFont(12, QFont::Medium));
        const int content = 13 + (examples == 0 ? 0 : 4 + metrics.horizontalAdvance(text()));
        setFixedSize(5 + 7 + content + 7 + 5, 5 + 24 + 5);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The outer 5 on each side stay unpainted but belong to the button and take clicks. What
        // remains is 24 high, so the radius of 12 gives fully round ends.
        const QRectF capsule = QRectF(rect()).adjusted(5, 5, -5, -5);
        QPainterPath shape;
        shape.addRoundedRect(capsule, 12, 12);
        painter.fillPath(shape, QColor(0, 0, 0, qRound(0.66 * 255)));
        const QImage symbol = Symbols::image(count_ == 0 ? QStringLiteral("photo.badge.plus")
                                                         : QStringLiteral("photo.stack"),
                                             13, Qt::white, devicePixelRatioF());
        double x = capsule.left() + 7;
        // Half of the symbol's size of 13 is taken off to centre it vertically.
        painter.drawImage(QPointF(x, capsule.center().y() - 6.5), symbol);
        if (count_ > 0) {
            painter.setPen(Qt::white);
            painter.setFont(kitFont(12, QFont::Medium));
            // The text starts after the symbol and the gap of 4. The rectangle reaches past the
            // capsule on the right, which does no harm, as the text is aligned left and setCount()
            // made room for its width.
            painter.drawText(QRectF(x + 13 + 4, capsule.top(), capsule.width(), capsule.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, text());
        }
    }

private:
    qsizetype count_ = 0;
};

// Holds the one-row grid of a mix's pictures. A grid keeps room for a scroll bar that a single
// row never needs: the strip lets that room hang out of sight past its right edge.
class Strip final : public QWidget {
public:
    explicit Strip(QWidget* parent) : QWidget(parent) {}
    void hold(QAbstractScrollArea* inner) {
        inner_ = inner;
        inner->setParent(this);
        // A resize event comes only when the strip itself changes size, so a grid handed over
        // later must be placed here.
        place();
        // Changing the parent hides a widget, so it has to be shown again.
        inner->show();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place() {
        // The pointer is null before the first hold(), and again after refresh() has deleted a
        // grid to make another one.
        if (!inner_)
            return;
        const int bar = inner_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                     inner_->verticalScrollBar());
        // A child is clipped to its parent. With a strip 400 wide and a scroll bar extent of 14,
        // the grid becomes 414 wide and its last 14 are cut off, which leaves the visible 400 to
        // the pictures.
        inner_->setGeometry(0, 0, width() + bar, height());
    }

    QPointer<QAbstractScrollArea> inner_;
};

// The faint box of the analysis confirmation.
class Box final : public QWidget {
public:
    explicit Box(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        // The colour is worked out while painting, so the box follows a change of the palette.
        painter.fillPath(shape, Ink::faded(Ink::primary(Ink::isDark(palette())), 0.05));
    }
};

// A small text action in the link style.
LinkButton* link(const QString& text, const QString& name, QWidget* parent) {
    auto* made = new LinkButton(text, 12, parent);
    if (!name.isEmpty())
        made->setObjectName(name);
    return made;
}

} // namespace

// The widgets of the shown layout that follow the state.
class Confirm::Parts {
public:
    // Shared by both layouts.
    GroupButton* group = nullptr;
    // Made for both layouts, but placed differently: in the draft it sits inside the scene widget
    // and hides with it, in the mix it stands directly on the page.
    GrowingText* subject = nullptr;
    Press* cancel = nullptr;
    Press* create = nullptr;
    ActionLabel* createLabel = nullptr;
    // Shares its place with the create button. refresh() shows one of the two, depending on
    // whether the provider's key is present.
    Press* setup = nullptr;
    ActionLabel* setupLabel = nullptr;
    Hint* hint = nullptr;

    // Draft layout.
    GuideArtwork* artwork = nullptr;
    ReferenceBadge* badge = nullptr;
    // Built for a pasted picture, whose name can be edited; otherwise the title label below is
    // built. The pointer of the other one stays null, and refresh() tests for that.
    QLineEdit* pasteTitle = nullptr;
    ElidedLabel* title = nullptr;
    Segmented* mode = nullptr;
    LinkButton* reset = nullptr;
    LinkButton* analyze = nullptr;
    QWidget* box = nullptr;
    Hint* boxHint = nullptr;
    GrowingText* emphasis = nullptr;
    Switch* remember = nullptr;
    QWidget* busyRow = nullptr;
    QLabel* busyText = nullptr;
    QWidget* scene = nullptr;
    Hint* closeHint = nullptr;
    QWidget* sceneHead = nullptr;
    TitleLine* sceneTitle = nullptr;
    LinkButton* shuffle = nullptr;
    ProviderRow* provider = nullptr;

    // Mix layout.
    TitleLine* count = nullptr;
    Press* remix = nullptr;
    Strip* thumbs = nullptr;
    PictureGrid* grid = nullptr;
    // The ids the grid was last filled with, in order. refresh() compares against them to leave an
    // unchanged row of pictures alone.
    QList<QString> thumbIDs;
    QLabel* engine = nullptr;
    QLabel* size = nullptr;
};

Confirm::Confirm(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    setObjectName(QStringLiteral("confirm"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    connect(&studio, &Studio::changed, this, &Confirm::refresh);
    // refresh() rebuilds only when the layout differs from the last one, so the first page and its
    // Parts have to be made here.
    rebuild(layout(studio));
    refresh();
}

Confirm::~Confirm() {
    // This frees the struct of pointers, not the widgets, which belong to their Qt parents.
    delete parts_;
}

// The order decides: a mix pool wins even when a plan is set as well. With neither there is
// nothing to confirm.
Confirm::Layout Confirm::layout(const Studio& studio) {
    if (studio.artInput.mixPool)
        return Layout::mix;
    if (studio.planned)
        return Layout::draft;
    return Layout::empty;
}

bool Confirm::keyPresent(const Preferences& prefs, ImageProvider provider) {
    switch (provider) {
    case ImageProvider::local:
        return true;
    case ImageProvider::openAI:
        return prefs.hasKey;
    case ImageProvider::google:
        // The Google entry is optional; an unset value counts as no key, so the setup button
        // appears instead of the create button.
        return prefs.hasGoogleKey.value_or(false);
    }
    return false;
}

// Both the limit check in hintLine() and the create button's label take their amount from here, so
// the price shown and the price checked agree. The number of examples is part of it, so it has to
// be asked for again after they change.
qint64 Confirm::price(const Studio& studio) {
    return Pricing::cost(studio.renderPrefs(), studio.aspect(), false,
                         int(studio.artInput.examples.size()));
}

QString Confirm::sendHint(const Studio& studio) {
    const Preferences prefs = studio.renderPrefs();
    // The main picture is not among the examples, hence the + 1 below: two examples are announced
    // as three pictures.
    const qsizetype examples = studio.artInput.examples.size();
    if (examples > 0 && prefs.usesBanana3())
        return QStringLiteral("Google erhält beim Erstellen ") + QString::number(examples + 1) +
               QStringLiteral(" Bilder und deinen Text. Der Preis ist geschätzt.");
    return QStringLiteral("Beim Erstellen erhält ") + providerName(prefs.provider()) +
           QStringLiteral(" eine Bildkopie und deinen Text. Der Preis ist geschätzt.");
}

// The local provider is dealt with first, so its line appears whatever the limit says. The time is
// passed in rather than read here: refresh() uses one moment both for this text and for enabling
// the create button, and the two cannot disagree at the turn of a month.
QString Confirm::hintLine(const Studio& studio, const QDateTime& now) {
    if (studio.renderPrefs().provider() == ImageProvider::local)
        return Wording::forLinux(
            QStringLiteral("Draw Things · lokales Modell auf deinem Mac erforderlich."));
    if (studio.allowed(price(studio), now))
        return sendHint(studio);
    return QStringLiteral("Monatslimit erreicht. Wähle «Lokal» oder ändere das Limit im Zahnrad.");
}

QString Confirm::sceneText(const ArtInput& input) {
    if (input.mode == Rendition::free)
        return input.freeSubject;
    // The editing flag lets an emptied field stay empty. With an idea titled "Hafen" and no
    // subject, the field shows "Hafen"; once the user deletes it, the subject is empty but the
    // flag is set, and the empty text is returned. Without the flag the title would come straight
    // back.
    if (input.editingSubject || !input.subject.isEmpty())
        return input.subject;
    return input.idea ? input.idea->title : QString();
}

// The counterpart of sceneText(): what is written here is what that method returns for the same
// mode. The free text and the subject are stored apart, so changing the mode loses neither. The
// free branch sets no editing flag, as its text has no idea to fall back on.
void Confirm::writeSceneText(ArtInput& input, const QString& text) {
    const QString kept = Graphemes::prefix(text, subjectLimit);
    if (input.mode == Rendition::free) {
        input.freeSubject = kept;
        return;
    }
    input.editingSubject = true;
    input.subject = kept;
}

QStringList Confirm::collectionNames(const Studio& studio) {
    QStringList names = studio.categoryNames();
    names << Topic::groups();
    // The draft's own collection may be new and in neither list, so it is added here. Any doubles
    // this creates are removed at the end.
    names << studio.artInput.group;
    // Ordinary string order is code point order; UTF-16 units put characters beyond the first
    // plane before the end of it.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    // std::unique() drops only neighbours that are equal, so the sort must come first. "Natur",
    // "Kunst", "Natur" becomes "Kunst", "Natur", "Natur" and then two names.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// False on the empty page, where no group button exists. refresh() blocks creation while this is
// true, so a half-entered collection name cannot be passed over.
bool Confirm::creatingGroup() const {
    return parts_ && parts_->group && parts_->group->creating();
}

void Confirm::setConfirmAnalysis(bool open) {
    if (confirmAnalysis_ == open)
        return;
    // This state belongs to the screen and not to the Studio, so no changed() is emitted and the
    // refresh is called directly.
    confirmAnalysis_ = open;
    refresh();
}

void Confirm::create() {
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    awaitCreation();
}

void Confirm::startAnalysis() {
    // The confirmation closes before the request starts, so the progress row does not appear
    // together with the open box.
    setConfirmAnalysis(false);
    awaitAnalysis();
}

QCoro::Task<void> Confirm::awaitCreation() {
    // This object may be destroyed while the coroutine is suspended. Both pointers are therefore
    // locals, which live in the coroutine's own frame, and no member may be touched after the
    // co_await until self has been tested.
    QPointer<Confirm> self(this);
    QPointer<Studio> studio = studio_;
    if (!studio)
        co_return;
    // The creation leaves the route: by the time it ends this screen is usually gone.
    co_await studio->renderNow();
    if (self)
        self->refresh();
}

QCoro::Task<void> Confirm::awaitAnalysis() {
    QPointer<Confirm> self(this);
    // Copied for the same reason as in awaitCreation(): the member would be gone together with the
    // screen.
    QPointer<Studio> studio = studio_;
    if (!studio)
        co_return;
    co_await studio->analyze(false);
    if (self)
        self->refresh();
}

// Replaces the page and everything that hangs on it. It creates the widgets and their connections
// but leaves most state-dependent texts and visibility to refresh(), which has to follow.
// References into the old Parts are invalid afterwards.
void Confirm::rebuild(Layout shown) {
    layout_ = shown;
    if (page_) {
        column_->removeWidget(page_);
        page_->hide();
        // A rebuild can be set off by a click on this very page, for example when "Abbrechen"
        // changes the state. The sender must survive until its signal has returned, so the page is
        // hidden now and deleted later by the event loop.
        page_->deleteLater();
        page_ = nullptr;
    }
    delete parts_;
    // A new Parts starts with null pointers, which is how refresh() recognises widgets that the
    // page does not have, and that no grid has been made yet.
    parts_ = new Parts;
    // A new page starts with the confirmation closed. The provider is forgotten too, so the next
    // refresh() does not mistake the first one it sees for a change.
    confirmAnalysis_ = false;
    shownProvider_.reset();
    // Here the Parts stay null throughout, and refresh() must return for the empty layout before
    // it uses them.
    if (shown == Layout::empty || !studio_) {
        page_ = new QWidget(this);
        column_->addWidget(page_);
        return;
    }
    Studio& s = *studio_;
    Parts& p = *parts_;
    page_ = new QWidget(this);
    auto* column = new QVBoxLayout(page_);
    column->setContentsMargins(16, 0, 16, 14);
    column->setSpacing(shown == Layout::mix ? 10 : 8);

    // Wraps a Studio operation for a button, so a click after the Studio is gone does nothing. The
    // operation is captured by value, because the connection outlives this method.
    const auto guarded = [this](auto operation) {
        return [this, operation] {
            if (studio_)
                operation(*studio_);
        };
    };

    p.group = new GroupButton(
        s, [this] { refresh(); }, page_);

    // The subject field writes the draft itself, as the user types.
    p.subject = new GrowingText(2, 3, page_);
    p.subject->setObjectName(shown == Layout::mix ? QStringLiteral("mix.subject")
                                                  : QStringLiteral("art.subject"));
    p.subject->edited = [this](const QString& text) {
        if (!studio_)
            return QString();
        writeSceneText(studio_->artInput, text);
        // The text is read back because writeSceneText() may have shortened it to subjectLimit.
        // The return value is thus what the draft holds, not what was typed.
        const QString kept = sceneText(studio_->artInput);
        Q_EMIT studio_->changed();
        return kept;
    };

    if (shown == Layout::draft) {
        // Header: the picture with its badge, the name and the collection.
        auto* header = new QHBoxLayout;
        header->setSpacing(12);
        auto* picture = new QWidget(page_);
        picture->setFixedSize(106, 72);
        p.artwork = new GuideArtwork(s, picture);
        p.artwork->move(0, 0);
        p.badge = new ReferenceBadge(picture);
        connect(p.badge, &QAbstractButton::clicked, this,
                guarded([](Studio& st) { st.chooseReferences(); }));
        header->addWidget(picture, 0, Qt::AlignVCenter);
        auto* names = new QVBoxLayout;
        names->setSpacing(7);
        if (s.artInput.isPaste()) {
            p.pasteTitle = new QLineEdit(page_);
            p.pasteTitle->setObjectName(QStringLiteral("paste.title"));
            fieldBox(p.pasteTitle);
            p.pasteTitle->setText(s.artInput.pasteName);
            // textEdited reports typing but not setText(), so refresh() can update the field
            // without coming back here.
            connect(p.pasteTitle, &QLineEdit::textEdited, this, [this](const QString& text) {
                if (!studio_)
                    return;
                studio_->artInput.pasteName = text;
                Q_EMIT studio_->changed();
                studio_->useTitleHint(text);
            });
            names->addWidget(p.pasteTitle);
        } else {
            p.title = new ElidedLabel(page_);
            p.title->setFont(kitFont(14, QFont::DemiBold));
            names->addWidget(p.title);
        }
        names->addWidget(p.group);
        header->addLayout(names, 1);
        column->addLayout(header);

        // The order of the segments is used in three places: here, in the array of the handler
        // below, and in refresh(), which passes the mode's integer value to setCurrent(). A new or
        // moved mode has to be changed in all of them.
        p.mode = new Segmented({storedValue(Rendition::close), storedValue(Rendition::scene),
                                storedValue(Rendition::free)},
                               page_);
        p.mode->setObjectName(QStringLiteral("art.mode"));
        p.mode->setAccessibleName(QStringLiteral("Bildrichtung"));
        connect(p.mode, &Segmented::chosen, this, [this](int index) {
            if (!studio_)
                return;
            const Rendition mode =
                std::array{Rendition::close, Rendition::scene, Rendition::free}[std::size_t(index)];
            // Choosing the current mode again is no change and causes no refresh.
            if (studio_->artInput.mode == mode)
                return;
            studio_->artInput.mode = mode;
            Q_EMIT studio_->changed();
        });
        column->addWidget(p.mode);

        // "Was soll bleiben?" with at most one action.
        auto* noteHead = new QHBoxLayout;
        noteHead->setContentsMargins(0, 3, 0, 0);
        noteHead->addWidget(new TitleLine(QStringLiteral("Was soll bleiben?"), page_));
        noteHead->addStretch(1);
        p.reset = link(QStringLiteral("Zurücksetzen"), QStringLiteral("art.reset"), page_);
        connect(p.reset, &QAbstractButton::clicked, this, guarded([](Studio& st) {
                    // Once the note equals the suggestion, refresh() treats it as unedited: this
                    // link hides and the analysis link can take its place. The remember flag is
                    // cleared with it, since its switch hides too.
                    st.artInput.emphasis = st.artInput.suggestion;
                    st.artInput.rememberNotes = false;
                    Q_EMIT st.changed();
                }));
        noteHead->addWidget(p.reset);
        // Made without a text, because the wording depends on whether a detailed profile exists;
        // refresh() sets it.
        p.analyze = link(QString(), QStringLiteral("art.analyze"), page_);
        connect(p.analyze, &QAbstractButton::clicked, this,
                [this] { setConfirmAnalysis(!confirmAnalysis_); });
        noteHead->addWidget(p.analyze);
        column->addLayout(noteHead);

        // The analysis confirmation.
        p.box = new Box(page_);
        auto* boxColumn = new QVBoxLayout(p.box);
        boxColumn->setContentsMargins(10, 10, 10, 10);
        boxColumn->setSpacing(8);
        p.boxHint = new Hint(QString(), p.box);
        boxColumn->addWidget(p.boxHint);
        auto* boxRow = new QHBoxLayout;
        // Makes one of the box's two small buttons; bright marks the one that goes ahead. The font
        // and margins are set before the size is measured, as both go into the width.
        const auto small = [&](const QString& text, bool bright) {
            auto* label = new QLabel(text);
            label->setFont(kitFont(12, QFont::Medium));
            label->setAlignment(Qt::AlignCenter);
            label->setContentsMargins(10, 0, 10, 0);
            label->setFixedHeight(26);
            auto* made = new Press(label, bright, !bright, 7, p.box);
            made->setText(text);
            made->setAccessibleName(text);
            made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            // The label's size hint already holds its margins of 10 on either side, so a text 60
            // wide gives a button of 80.
            made->setFixedSize(label->sizeHint().width(), 26);
            return made;
        };
        Press* boxCancel = small(QStringLiteral("Abbrechen"), false);
        connect(boxCancel, &QAbstractButton::clicked, this, [this] { setConfirmAnalysis(false); });
        boxRow->addWidget(boxCancel);
        boxRow->addStretch(1);
        Press* start = small(QStringLiteral("Analyse starten"), true);
        connect(start, &QAbstractButton::clicked, this, &Confirm::startAnalysis);
        boxRow->addWidget(start);
        boxColumn->addLayout(boxRow);
        column->addWidget(p.box);

        // The note and its remember toggle.
        p.emphasis = new GrowingText(3, 5, page_);
        p.emphasis->setObjectName(QStringLiteral("art.emphasis"));
        p.emphasis->setPlaceholderText(QStringLiteral("Farben, Epoche, Details …"));
        p.emphasis->edited = [this](const QString& text) {
            if (!studio_)
                return QString();
            // The note is cut to notesLimit before it is stored, and the stored text is what goes
            // back to the field.
            studio_->artInput.emphasis = Graphemes::prefix(text, notesLimit);
            Q_EMIT studio_->changed();
            return studio_->artInput.emphasis;
        };
        column->addWidget(p.emphasis);
        p.remember = new Switch(QStringLiteral("Für diese Serie merken"), page_);
        p.remember->setFont(kitFont(12, QFont::Normal));
        // The clicked signal comes from the user and not from setChecked(), so refresh() can set
        // the switch without starting another change.
        connect(p.remember, &QAbstractButton::clicked, this, [this](bool on) {
            if (!studio_ || studio_->artInput.rememberNotes == on)
                return;
            studio_->artInput.rememberNotes = on;
            Q_EMIT studio_->changed();
        });
        column->addWidget(p.remember);

        // While an analysis runs its progress stands where the subject was.
        p.busyRow = new QWidget(page_);
        auto* busyLine = new QHBoxLayout(p.busyRow);
        busyLine->setContentsMargins(0, 0, 0, 0);
        busyLine->addWidget(new Spinner(p.busyRow, palette().color(QPalette::WindowText)));
        p.busyText = new QLabel(p.busyRow);
        p.busyText->setFont(kitFont(12, QFont::Normal));
        p.busyText->setTextFormat(Qt::PlainText);
        busyLine->addWidget(p.busyText, 1);
        column->addWidget(p.busyRow);

        // Groups the hint for the close mode, the scene's heading and the subject, so that
        // refresh() can hide them together during an analysis or its confirmation.
        p.scene = new QWidget(page_);
        auto* sceneColumn = new QVBoxLayout(p.scene);
        sceneColumn->setContentsMargins(0, 0, 0, 0);
        sceneColumn->setSpacing(8);
        p.closeHint = new Hint(
            QStringLiteral("Motiv, Perspektive und Bildaufbau bleiben nah an der Vorlage."),
            p.scene);
        sceneColumn->addWidget(p.closeHint);
        p.sceneHead = new QWidget(p.scene);
        auto* sceneHead = new QHBoxLayout(p.sceneHead);
        sceneHead->setContentsMargins(0, 0, 0, 0);
        p.sceneTitle = new TitleLine(QString(), p.sceneHead);
        sceneHead->addWidget(p.sceneTitle);
        sceneHead->addStretch(1);
        p.shuffle = link(QStringLiteral("Andere Idee"), QStringLiteral("art.shuffle"), p.sceneHead);
        connect(p.shuffle, &QAbstractButton::clicked, this,
                guarded([](Studio& st) { st.changeScene(); }));
        sceneHead->addWidget(p.shuffle);
        sceneColumn->addWidget(p.sceneHead);
        // The subject was made under the page, as both layouts need it. It moves into the scene
        // widget here and from then on hides along with it.
        p.subject->setParent(p.scene);
        p.subject->setToolTip(
            QStringLiteral("Vorschlag bearbeiten oder ein eigenes Motiv eingeben"));
        sceneColumn->addWidget(p.subject);
        column->addWidget(p.scene);

        // Takes up the spare height, so the provider, the hint and the buttons stay at the bottom
        // while the parts above appear and vanish.
        column->addStretch(1);
        p.provider = new ProviderRow(s, page_);
        column->addWidget(p.provider);
        column->addWidget(divider(page_));
        p.hint = new Hint(QString(), page_);
        column->addWidget(p.hint);
    } else {
        // Mix: how many take part, the pictures, the collection and a wish.
        auto* countRow = new QHBoxLayout;
        p.count = new TitleLine(QString(), page_);
        countRow->addWidget(p.count);
        countRow->addStretch(1);
        p.remix = new Press(symbolLabel(QStringLiteral("shuffle"), QStringLiteral("Neu mischen"),
                                        kitFont(12, QFont::Medium), 6, 26),
                            false, false, 7, page_);
        p.remix->setObjectName(QStringLiteral("mix.shuffle"));
        p.remix->setAccessibleName(QStringLiteral("Neu mischen"));
        connect(p.remix, &QAbstractButton::clicked, this, guarded([](Studio& st) { st.remix(); }));
        countRow->addWidget(p.remix);
        auto* countBox = new QWidget(page_);
        // The fixed height keeps the row from shrinking when refresh() hides the remix button, so
        // the pictures below do not jump.
        countBox->setFixedHeight(26);
        countRow->setContentsMargins(0, 0, 0, 0);
        countBox->setLayout(countRow);
        column->addWidget(countBox);

        p.thumbs = new Strip(page_);
        // Must match the look.height that refresh() gives the grid, otherwise the row is cut off
        // or leaves a gap.
        p.thumbs->setFixedHeight(87);
        column->addWidget(p.thumbs);

        auto* groupBox = new QWidget(page_);
        groupBox->setFixedHeight(26);
        auto* groupRow = new QHBoxLayout(groupBox);
        groupRow->setContentsMargins(0, 0, 0, 0);
        groupRow->setSpacing(10);
        groupRow->addWidget(new TitleLine(QStringLiteral("Speichern in"), groupBox));
        groupRow->addWidget(p.group, 1);
        column->addWidget(groupBox);

        p.subject->setPlaceholderText(QStringLiteral("Motivwunsch (optional)"));
        column->addWidget(p.subject);
        column->addWidget(new Hint(QStringLiteral("Lass das Feld leer, um Farben, Licht und "
                                                  "Stimmung der Vorlagen in einer neuen Szene zu "
                                                  "verbinden."),
                                   page_));
        column->addStretch(1);

        auto* engineRow = new QHBoxLayout;
        p.engine = new QLabel(page_);
        p.engine->setFont(kitFont(12, QFont::Medium));
        p.size = new QLabel(page_);
        p.size->setFont(kitFont(12, QFont::Medium));
        p.size->setObjectName(QStringLiteral("mix.size"));
        engineRow->addWidget(p.engine);
        engineRow->addStretch(1);
        engineRow->addWidget(p.size);
        column->addLayout(engineRow);
        column->addWidget(divider(page_));
        p.hint = new Hint(QString(), page_);
        column->addWidget(p.hint);
    }

    // The row of the cancel and the create or setup button.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    p.cancel = new Press(new ActionLabel(QStringLiteral("Abbrechen"), QStringLiteral("xmark")),
                         false, true, 10, page_);
    p.cancel->setObjectName(QStringLiteral("confirm.cancel"));
    p.cancel->setAccessibleName(QStringLiteral("Abbrechen"));
    p.cancel->setFixedWidth(108);
    connect(p.cancel, &QAbstractButton::clicked, this, guarded([](Studio& st) { st.goBack(); }));
    buttons->addWidget(p.cancel);
    // The label is kept in Parts because its text carries the price, which refresh() renews after
    // each change.
    p.createLabel = new ActionLabel(QString(), QStringLiteral("sparkles"));
    p.create = new Press(p.createLabel, true, false, 10, page_);
    p.create->setObjectName(QStringLiteral("confirm.generate"));
    connect(p.create, &QAbstractButton::clicked, this, &Confirm::create);
    buttons->addWidget(p.create, 1);
    p.setupLabel = new ActionLabel(QString(), QStringLiteral("key"));
    p.setup = new Press(p.setupLabel, true, false, 10, page_);
    connect(p.setup, &QAbstractButton::clicked, this,
            guarded([](Studio& st) { st.openProviderSetup(); }));
    // Both buttons get the same stretch in one row. As refresh() hides one of them, the other
    // fills the width beside the cancel button.
    buttons->addWidget(p.setup, 1);
    column->addLayout(buttons);

    column_->addWidget(page_);
    page_->show();
}

// Brings the whole page in line with the state. It runs on Studio::changed, after changes to the
// screen's own state and after the coroutines, so it must give the same result however often it is
// called. The provider, price, time and key are worked out once at the top, and the texts and
// buttons below share them.
void Confirm::refresh() {
    if (!studio_)
        return;
    Studio& s = *studio_;
    const Layout wanted = layout(s);
    if (wanted != layout_)
        rebuild(wanted);
    if (layout_ == Layout::empty)
        return;
    // Taken only now, because rebuild() deletes the old Parts and a reference from before it would
    // dangle.
    Parts& p = *parts_;
    const ArtInput& input = s.artInput;
    const Preferences prefs = s.renderPrefs();
    const ImageProvider provider = prefs.provider();
    const QDateTime now = s.platform().clock->now();
    const qint64 cost = price(s);
    const bool allowed = s.allowed(cost, now);
    const bool keyed = keyPresent(prefs, provider);
    const bool idle = s.busy.isEmpty();

    // Another provider is another request: an open confirmation no longer says what it costs.
    if (shownProvider_ && *shownProvider_ != provider)
        confirmAnalysis_ = false;
    shownProvider_ = provider;

    // A disabled parent keeps its children disabled whatever they are set to themselves. This one
    // line therefore blocks the page while the Studio is busy, and the create button's own
    // condition at the end needs no test for it.
    page_->setEnabled(idle);
    p.group->refresh();
    // Both modes share this field, so a change of mode exchanges the text here, not just the
    // stored value.
    p.subject->setTextIfChanged(sceneText(input));

    if (layout_ == Layout::draft) {
        p.artwork->refresh();
        // Extra references are offered only for a Google model that passes usesBanana3(), and only
        // when there are pictures to choose from.
        const bool references = provider == ImageProvider::google && prefs.usesBanana3() &&
                                !s.referenceOrder().isEmpty();
        p.badge->setVisible(references);
        if (references) {
            // The count comes before the move, because it fixes the badge's size, which the
            // position depends on. On artwork of 106 by 72, a badge of 37 by 34 lands at 69, 38.
            p.badge->setCount(input.examples.size());
            // The padded badge fills the corner: its capsule sits 5 inside the frame, and the
            // padding, which takes clicks too, stays within it.
            p.badge->move(p.artwork->width() - p.badge->width(),
                          p.artwork->height() - p.badge->height());
            p.badge->raise();
        }
        const QString planName = s.planned ? s.planned->name : QString();
        if (p.pasteTitle) {
            p.pasteTitle->setPlaceholderText(QStringLiteral("Bildname · ") + planName);
            // Text that already agrees is not set again, as that would send the cursor to the end
            // while the user types.
            if (p.pasteTitle->text() != input.pasteName)
                p.pasteTitle->setText(input.pasteName);
        }
        if (p.title) {
            // A saved picture gives its own title. Without a guide, or with one that has no
            // picture, the plan's name is used.
            const Picture* saved = input.guide ? input.guide->picture() : nullptr;
            const QString title = saved ? saved->title : planName;
            p.title->setWhole(title);
        }
        p.mode->setCurrent(int(input.mode));

        // The note is compared with the suggestion instead of tracking keystrokes, so typing
        // something and deleting it again counts as unedited.
        const bool edited = input.emphasis != input.suggestion;
        // The local provider needs a test of its own, because keyPresent() returns true for it
        // although it offers no analysis here.
        const bool canAnalyse = provider != ImageProvider::local && keyed;
        p.reset->setVisible(edited);
        p.analyze->setVisible(!edited && canAnalyse);
        p.analyze->setText(input.profile && input.profile->detailed
                               ? QStringLiteral("Neu analysieren")
                               : QStringLiteral("KI-Analyse · < 1 Rp."));
        p.box->setVisible(confirmAnalysis_);
        p.boxHint->setHint(providerName(provider) +
                           QStringLiteral(" bekommt eine kleine Bildkopie. Der Steckbrief bleibt "
                                          "beim Bild gespeichert. Geschätzt unter 1 Rp."));
        // The note makes way for the confirmation box, so one of the two is visible at a time.
        p.emphasis->setVisible(!confirmAnalysis_);
        p.emphasis->setLines(3, edited ? 4 : 5);
        p.emphasis->setTextIfChanged(input.emphasis);
        // The switch appears once there is something to remember: a note that differs from the
        // suggestion and for which notes() is not empty.
        p.remember->setVisible(!confirmAnalysis_ && edited && !input.notes().isEmpty());
        p.remember->setChecked(input.rememberNotes);

        p.busyRow->setVisible(!idle);
        p.busyText->setText(s.busy);
        // The subject shows when nothing runs and no confirmation is open. During an analysis the
        // busy row stands here instead.
        p.scene->setVisible(idle && !confirmAnalysis_);
        const bool close = input.mode == Rendition::close;
        p.closeHint->setVisible(close);
        p.sceneHead->setVisible(!close);
        p.subject->setVisible(!close);
        p.sceneTitle->setText(input.mode == Rendition::scene
                                  ? QStringLiteral("Neue Szene")
                                  : QStringLiteral("Freie Interpretation"));
        // Another idea makes sense in the scene mode, which falls back on the idea's title. The
        // free mode reads its own text and would not show the new idea.
        p.shuffle->setVisible(input.mode == Rendition::scene);
        p.subject->setPlaceholderText(
            input.mode == Rendition::scene
                ? QStringLiteral("Eigenes Motiv eingeben")
                : QStringLiteral("Eigenes Motiv oder frei interpretieren"));
        p.provider->refresh();
        p.hint->setHint(hintLine(s, now));
    } else {
        const QList<Picture> mixed = input.mixPictures();
        const qsizetype n = mixed.size();
        const qsizetype pool = input.mixPool ? input.mixPool->size() : 0;
        // With 4 pictures drawn from a pool of 9 this reads "4 von 9 Bildern" and the remix button
        // shows. When the whole pool of 4 takes part it reads "4 Vorlagen" and the button is
        // hidden.
        p.count->setText(n < pool ? QString(QString::number(n) + QStringLiteral(" von ") +
                                            QString::number(pool) + QStringLiteral(" Bildern"))
                                  : QString(QString::number(n) + QStringLiteral(" Vorlagen")));
        p.remix->setVisible(n < pool);
        QList<QString> ids;
        for (const Picture& picture : mixed)
            ids << picture.id;
        // The comparison includes the order, so the same pictures in another order are filled in
        // again. An unchanged list leaves the grid untouched.
        if (ids != p.thumbIDs) {
            p.thumbIDs = ids;
            // One row of equal columns: a new count of pictures is a new grid.
            if (!p.grid || p.grid->look().columns != int(n)) {
                // Deleting is harmless the first time, when the pointer is null. Later it also
                // clears the strip's guarded pointer, so the strip holds nothing until hold()
                // gives it the new grid.
                delete p.grid;
                GridLook look;
                // An empty mix still gets one column, so the grid is never laid out with zero.
                look.columns = std::max(1, int(n));
                look.height = 87;
                look.gap = 6;
                look.radius = 9;
                look.ring = false;
                p.grid = new PictureGrid(s, look);
                p.grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                p.thumbs->hold(p.grid);
                // A grid made now would come last to the keyboard: it goes after the count row.
                QWidget::setTabOrder(p.remix, p.grid);
                connect(p.grid, &PictureGrid::picked, this, [this](const QString& id) {
                    if (!studio_ || !studio_->enlarge)
                        return;
                    // The picture is looked up when it is clicked and not when the cell is made.
                    // If it has left the library by then, nothing opens.
                    if (const std::optional<Picture> shown = studio_->state.picture(id))
                        studio_->enlarge(studio_->files.url(*shown));
                });
            }
            QList<PictureCell> cells;
            for (const Picture& picture : mixed) {
                PictureCell cell;
                cell.key = picture.id;
                cell.picture = picture.id;
                cell.file = s.files.url(picture);
                cell.title = picture.group + QStringLiteral(", ") + picture.title +
                             QStringLiteral(" gross anzeigen");
                cell.name = QStringLiteral("mix.") + picture.id;
                cell.help = picture.group + QStringLiteral(" · ") + picture.title +
                            QStringLiteral(" · Gross anzeigen");
                cells << cell;
            }
            // A grid that was kept is refilled as well, since the same number of pictures may be
            // different ones.
            p.grid->cells().setCells(cells);
        }
        p.engine->setText(prefs.engineTitle());
        p.size->setText(prefs.dimensions(s.aspect()));
        // The missing key comes first, because the price and the limit do not matter until there
        // is one. After that the text depends on whether the limit still allows the price.
        if (!keyed)
            p.hint->setHint(Wording::forLinux(
                QStringLiteral("Für diesen Mix brauchst du einen eigenen Google-API-Schlüssel. Die "
                               "Bilder bleiben bis zum Erstellen auf dem Mac.")));
        else if (allowed)
            p.hint->setHint(QStringLiteral("Erst mit «Erstellen» erhält Google Kopien dieser ") +
                            QString::number(n) +
                            QStringLiteral(" Bilder und deinen Text. Der Preis ist geschätzt."));
        else
            p.hint->setHint(
                QStringLiteral("Monatslimit erreicht. Du kannst das Limit in den Einstellungen "
                               "ändern."));
    }

    // The create button, or the way to the key it needs.
    p.create->setVisible(keyed);
    // Exactly one of the two buttons is visible: creating with a key, or the way to set one up.
    p.setup->setVisible(!keyed);
    // A price of zero is put into words, without an amount. With a price, the label gives it after
    // "Erstellen".
    const QString createText = cost == 0 ? QStringLiteral("Gratis erstellen")
                                         : QStringLiteral("Erstellen · ") + Pricing::label(cost);
    p.createLabel->setText(createText);
    p.create->setAccessibleName(createText);
    // The hints of the mix speak of Google alone, so its button can name it. A draft may use
    // another provider and gets the general wording.
    const QString setupText = input.mixPool ? QStringLiteral("Google einrichten")
                                            : QStringLiteral("Schlüssel einrichten");
    p.setupLabel->setText(setupText);
    p.setup->setAccessibleName(setupText);
    // Only the scene mode requires a subject, and blanks do not count as one: "   " blocks
    // creation just like an empty field. The close mode does not show the field, and the free mode
    // may leave the choice open.
    const bool emptyScene = input.mode == Rendition::scene && sceneText(input).trimmed().isEmpty();
    // Four things hold creation back: an open confirmation, a price over the limit, a collection
    // name still being entered and a scene without a subject. The confirmation and the group
    // button are not part of the Studio's state, which is why both have to call refresh()
    // themselves when they change.
    p.create->setEnabled(!confirmAnalysis_ && allowed && !creatingGroup() && !emptyScene);
}
