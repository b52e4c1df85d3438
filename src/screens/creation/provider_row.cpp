/*
 * Shows which engine the draft uses, with its size and quality, and offers a menu to switch it.
 * refresh() writes the labels from the studio's render preferences, while fill() builds the
 * entries, both for the button's own menu and for the separate one menu() hands out. Choosing an
 * entry calls changeDraftProvider on the studio; the labels change when refresh() runs again.
 */
#include "screens/creation/provider_row.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/menu_button.h"
#include "kit/symbols.h"
#include "platform/wording.h"
#include "screens/creation/confirm.h"
#include "services/pricing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

ProviderRow::ProviderRow(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QFont font = kitFont(12, QFont::Medium);

    auto* opener = new MenuButton(QString(), 12, this);
    opener->setFont(font);
    opener->setObjectName(QStringLiteral("render.provider"));
    opener->setToolTip(QStringLiteral("Nur für dieses Bild wechseln"));
    // Priced as the menu opens, from the draft as it is then.
    connect(opener->menu(), &QMenu::aboutToShow, this, [this] { fill(opener_->menu()); });
    // The handler above reads this member when the menu opens, so it has to be set before the user
    // can reach the button.
    opener_ = opener;
    row->addWidget(opener, 0, Qt::AlignVCenter);
    row->addStretch(1);

    size_ = new QLabel;
    size_->setFont(font);
    size_->setObjectName(QStringLiteral("render.size"));
    row->addWidget(size_, 0, Qt::AlignVCenter);
    quality_ = new QLabel;
    quality_->setFont(font);
    quality_->setObjectName(QStringLiteral("render.quality"));
    row->addWidget(quality_, 0, Qt::AlignVCenter);
    refresh();
}

void ProviderRow::refresh() {
    if (!studio_)
        return;
    const Preferences prefs = studio_->renderPrefs();
    const ImageProvider provider = prefs.provider();
    const QString engine = Wording::forLinux(
        provider == ImageProvider::local ? name(ImageProvider::local) : prefs.engineTitle());
    // An unchanged title skips the new layout request, so frequent refreshes cost little.
    if (opener_->text() != engine) {
        opener_->setText(engine);
        opener_->setAccessibleName(engine);
        opener_->updateGeometry();
    }
    // Never empty, so that the button opens it; filled again as it opens.
    if (opener_->menu()->isEmpty())
        fill(opener_->menu());
    // A size such as "1536x1024" is shown as "1536 × 1024".
    size_->setText(
        prefs.dimensions(studio_->aspect()).replace(QLatin1Char('x'), QStringLiteral(" × ")));
    // The quality is shown for one provider only. Its text is still set for the others, where the
    // label is hidden.
    quality_->setVisible(provider == ImageProvider::openAI);
    quality_->setText(prefs.highQuality ? QStringLiteral("· Max") : QStringLiteral("· Mittel"));
}

std::unique_ptr<QMenu> ProviderRow::menu() {
    auto made = std::make_unique<QMenu>();
    fill(made.get());
    return made;
}

void ProviderRow::fill(QMenu* made) {
    // The same menu is filled again at each opening, so the old entries go first or they would
    // pile up. If the studio is gone, the menu stays empty.
    made->clear();
    dressMenu(made, palette());
    if (!studio_)
        return;
    const Studio& s = *studio_;
    const Preferences draft = s.renderPrefs();
    const Preferences& stored = s.state.preferences;
    // The number of example pictures enters the price, so the same provider can cost more or less
    // from one draft to the next.
    const int references = int(s.artInput.examples.size());
    const QColor ink = palette().color(QPalette::WindowText);
    QPointer<Studio> held = studio_;
    for (const ImageProvider p :
         {ImageProvider::openAI, ImageProvider::google, ImageProvider::local}) {
        const QString label =
            p == ImageProvider::google ? title(stored.googleModel()) : Wording::forLinux(name(p));
        // This stands in place of a price when no key is present for the provider, as in "name ·
        // Einrichten".
        QString price = QStringLiteral("Einrichten");
        if (Confirm::keyPresent(draft, p)) {
            // The provider is swapped in a copy, so each entry is priced as if it were chosen
            // while the draft's own settings stay as they are.
            Preferences priced = draft;
            priced.selectedProvider = p;
            price = Pricing::label(Pricing::cost(priced, s.aspect(), false, references));
        }
        QAction* item = made->addAction(label + QStringLiteral(" · ") + price);
        item->setIconVisibleInMenu(true);
        if (p == draft.provider())
            item->setIcon(Symbols::icon(QStringLiteral("checkmark"), ink));
        // The checkmark follows the draft's provider, but whether an entry can be chosen is asked
        // of the stored preferences.
        item->setEnabled(stored.canChooseForDraft(p));
        // The menu is the context object, so the connection ends with it; the guarded pointer
        // covers a studio that goes first.
        connect(item, &QAction::triggered, made, [held, p] {
            if (held)
                held->changeDraftProvider(p);
        });
    }
}
