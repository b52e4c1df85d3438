#include "screens/creation/provider_row.h"

#include "controller/studio.h"
#include "kit/kit.h"
#include "kit/symbols.h"
#include "platform/wording.h"
#include "screens/creation/confirm.h"
#include "services/pricing.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

namespace {

QString googleName(GoogleImageModel model) {
    switch (model) {
    case GoogleImageModel::three:
        return QStringLiteral("Nano Banana 3");
    case GoogleImageModel::pro:
        return QStringLiteral("Nano Banana Pro");
    case GoogleImageModel::two:
        return QStringLiteral("Nano Banana 2");
    }
    return {};
}

} // namespace

ProviderRow::ProviderRow(Studio& studio, QWidget* parent) : QWidget(parent), studio_(&studio) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QFont font = kitFont(12, QFont::Medium);

    engine_ = new QLabel;
    engine_->setFont(font);
    engine_->setTextFormat(Qt::PlainText);
    auto* label = new QWidget;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(6, 0, 6, 0);
    labelRow->setSpacing(4);
    labelRow->addWidget(engine_);
    auto* chevron = new SymbolView(QStringLiteral("chevron.down"), 9, label);
    chevron->setFixedSize(10, 10);
    labelRow->addWidget(chevron, 0, Qt::AlignVCenter);
    label->setFixedHeight(24);
    auto* opener = new Press(label, false, false, 7);
    opener->setObjectName(QStringLiteral("render.provider"));
    opener->setToolTip(QStringLiteral("Nur für dieses Bild wechseln"));
    connect(opener, &QAbstractButton::clicked, this, [this] {
        QMenu* shown = menu().release();
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->popup(opener_->mapToGlobal(QPoint(0, opener_->height())));
    });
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
    engine_->setText(Wording::forLinux(provider == ImageProvider::local
                                           ? name(ImageProvider::local)
                                           : prefs.engineTitle()));
    size_->setText(prefs.dimensions(studio_->aspect()).replace(QLatin1Char('x'), QStringLiteral(" × ")));
    quality_->setVisible(provider == ImageProvider::openAI);
    quality_->setText(prefs.highQuality ? QStringLiteral("· Max") : QStringLiteral("· Mittel"));
}

std::unique_ptr<QMenu> ProviderRow::menu() {
    auto made = std::make_unique<QMenu>();
    made->setPalette(palette());
    if (!studio_)
        return made;
    const Studio& s = *studio_;
    const Preferences draft = s.renderPrefs();
    const Preferences& stored = s.state.preferences;
    const int references = int(s.artInput.examples.size());
    const QColor ink = palette().color(QPalette::WindowText);
    QPointer<Studio> held = studio_;
    for (const ImageProvider p : {ImageProvider::openAI, ImageProvider::google, ImageProvider::local}) {
        QString title = p == ImageProvider::google ? googleName(stored.googleModel())
                                                   : Wording::forLinux(name(p));
        QString price = QStringLiteral("Einrichten");
        if (Confirm::keyPresent(draft, p)) {
            Preferences priced = draft;
            priced.selectedProvider = p;
            price = Pricing::label(Pricing::cost(priced, s.aspect(), false, references));
        }
        QAction* item = made->addAction(title + QStringLiteral(" · ") + price);
        if (p == draft.provider())
            item->setIcon(Symbols::icon(QStringLiteral("checkmark"), ink));
        item->setEnabled(stored.canChooseForDraft(p));
        connect(item, &QAction::triggered, made.get(), [held, p] {
            if (held)
                held->changeDraftProvider(p);
        });
    }
    return made;
}
