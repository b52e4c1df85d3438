/*
 * Builds a panel with two stacked pages, one with three large rows for adding pictures and one
 * with a spinner and a text. The studio's busy text decides which page is in front, and the change
 * signal of the studio triggers the check again. The rows do no work themselves: a click calls the
 * studio or one of its chooser hooks. Detail lines and shortcuts pass through the Linux wording
 * before they are shown.
 */
#include "screens/add_view.h"

#include "controller/studio.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/spinner.h"
#include "kit/symbols.h"
#include "platform/wording.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <optional>

namespace {

// One line of secondary text that shrinks down to 90 % of its size before it is cut; it never
// wraps.
class DetailLine final : public QWidget {
public:
    // The width policy ignores the size hint, so a long text cannot widen the row. The height is
    // that of the full font size, so a shrunken text does not change the row's height either.
    DetailLine(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(kitFont(size, QFont::Normal)).height());
    }
    QSize sizeHint() const override {
        return QSize(QFontMetrics(kitFont(size, QFont::Normal)).horizontalAdvance(text_), height());
    }
    // The size the text is drawn at in the current width.
    double fittedSize() const {
        // Measured at full size. A text 200 wide in a width of 190 gets 11.5 * 190 / 200 = 10.925.
        // In a width of 150 the quotient would be 8.625, so the lower bound of 10.35 holds and the
        // painting cuts the rest.
        const double natural = QFontMetricsF(kitFont(size, QFont::Normal)).horizontalAdvance(text_);
        // The second test keeps an empty text from dividing by zero below.
        if (natural <= width() || natural <= 0)
            return size;
        return std::max(size * 0.9, size * width() / natural);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFont font = kitFont(fittedSize(), QFont::Normal);
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        // Elided with the font already shrunk, so the ellipsis appears only where even 90 % is too
        // wide.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(font).elidedText(text_, Qt::ElideRight, width()));
    }

private:
    static constexpr double size = 11.5;
    QString text_;
};

// One large row: symbol, title over detail, and the shortcut or a chevron at the end.
Press* option(const QString& symbol, const QString& title, const QString& detail,
              const QString& identifier, const std::optional<QString>& shortcut, QWidget* parent) {
    auto* label = new QWidget;
    label->setFixedHeight(61);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(13, 0, 13, 0);
    row->setSpacing(11);
    auto* icon = new SymbolView(symbol, 17, label);
    icon->setFixedWidth(24);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // This stretch and the one after the detail keep the two lines together in the middle of the
    // fixed row height.
    texts->addStretch(1);
    auto* heading = new QLabel(title, label);
    heading->setFont(kitFont(13.5, QFont::DemiBold));
    heading->setTextFormat(Qt::PlainText);
    texts->addWidget(heading);
    texts->addWidget(new DetailLine(Wording::forLinux(detail), label));
    texts->addStretch(1);
    // The texts take the spare width, which pushes the shortcut or chevron to the right edge.
    row->addLayout(texts, 1);

    if (shortcut) {
        auto* keys = new QLabel(Wording::forLinux(*shortcut), label);
        keys->setFont(kitFont(12, QFont::Medium));
        keys->setTextFormat(Qt::PlainText);
        secondaryStyle(keys);
        row->addWidget(keys, 0, Qt::AlignVCenter);
    } else {
        auto* chevron = new SymbolView(QStringLiteral("chevron.right"), 11, label);
        chevron->setForegroundRole(QPalette::PlaceholderText);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
    }

    auto* button = new Press(label, false, true, 12, parent);
    button->setObjectName(identifier);
    // The button carries the row's title and detail for screen readers, with the detail in the
    // same Linux wording as on screen.
    button->setAccessibleName(title);
    button->setAccessibleDescription(Wording::forLinux(detail));
    return button;
}

} // namespace

// Both pages and the busy label must exist before the first refresh, which uses them without a
// check. That refresh is needed because the studio may already be busy when the view is made.
AddView::AddView(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    setObjectName(QStringLiteral("add"));
    pages_ = new QStackedLayout(this);
    options_ = buildOptions();
    progress_ = buildProgress();
    pages_->addWidget(options_);
    pages_->addWidget(progress_);
    connect(&studio, &Studio::changed, this, &AddView::refresh);
    refresh();
}

QWidget* AddView::buildOptions() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(14, 0, 14, 0);
    column->setSpacing(9);
    column->addStretch(1);
    Press* paste = option(QStringLiteral("doc.on.clipboard"), QStringLiteral("Bild einfügen"),
                          QStringLiteral("Ausschnitt kopieren mit ⌃⇧⌘4"),
                          QStringLiteral("add.paste"), QStringLiteral("⌘V"), page);
    // The guarded pointer turns null when the studio is destroyed, so a late click does nothing.
    connect(paste, &QAbstractButton::clicked, this, [this] {
        if (studio_)
            studio_->pasteImage(false);
    });
    Press* file = option(QStringLiteral("photo"), QStringLiteral("Bild auswählen"),
                         QStringLiteral("Eine Datei vom Mac öffnen"), QStringLiteral("add.file"),
                         std::nullopt, page);
    connect(file, &QAbstractButton::clicked, this, [this] {
        // The chooser is a hook set from elsewhere; while it is unset, the row has no effect.
        if (studio_ && studio_->chooseFile)
            studio_->chooseFile();
    });
    Press* folder = option(QStringLiteral("folder"), QStringLiteral("Ordner hinzufügen"),
                           QStringLiteral("Bilder einmalig lokal kopieren"),
                           QStringLiteral("add.folder"), std::nullopt, page);
    connect(folder, &QAbstractButton::clicked, this, [this] {
        if (studio_ && studio_->chooseFolder)
            studio_->chooseFolder();
    });
    for (Press* row : {paste, file, folder})
        column->addWidget(row);
    column->addStretch(1);
    return page;
}

QWidget* AddView::buildProgress() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("add.progress"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 26);
    column->setSpacing(12);
    column->addStretch(1);
    // In the text colour: the spinner lies on the panel, not on a dark veil.
    const bool dark = studio_ && studio_->state.preferences.darkAppearance.value_or(false);
    auto* spinner = new Spinner(page, Ink::primary(dark));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    // Stays empty here; refresh fills it before it brings this page to the front.
    busy_ = new QLabel(page);
    busy_->setObjectName(QStringLiteral("add.busy"));
    busy_->setFont(kitFont(13, QFont::Normal));
    busy_->setTextFormat(Qt::PlainText);
    busy_->setAlignment(Qt::AlignCenter);
    busy_->setWordWrap(true);
    column->addWidget(busy_);
    column->addStretch(1);
    return page;
}

void AddView::refresh() {
    if (!studio_)
        return;
    // The busy text doubles as the flag: an empty one means that nothing is running.
    const bool busy = !studio_->busy.isEmpty();
    // Set only when it differs, since the change signal may come often with the same text. When
    // the work ends, the label keeps its last words behind the options page.
    if (busy && busy_->text() != studio_->busy)
        busy_->setText(studio_->busy);
    pages_->setCurrentWidget(busy ? progress_ : options_);
}
