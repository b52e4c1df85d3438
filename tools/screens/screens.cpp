// Draws the popover's screens for a fixture profile, in the light and the dark appearance, into
// PNG files: <route>-light.png and <route>-dark.png, and the interface kit as kit-*.png.
#include "controller/studio.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/picture_grid.h"
#include "kit/picture_row.h"
#include "kit/symbols.h"
#include "kit/thumb.h"
#include "kit/wordmark.h"
#include "model/errors.h"
#include "screens/panel.h"
#include "support/fake_classifier.h"
#include "support/fake_clock.h"
#include "support/fake_credentials.h"
#include "support/fake_desktop.h"
#include "support/fake_login_item.h"
#include "support/fake_pasteboard.h"
#include "support/fake_random.h"
#include "support/fake_transport.h"
#include "support/fake_trash.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>
#include <functional>

namespace {

// The built-in examples in a profile of its own, with a pinned clock.
std::unique_ptr<Studio> fixture(const QString& folder) {
    Files files(folder, QStringLiteral(HALVEA_EXAMPLES), false, false);
    files.write(CollectionState());
    Platform platform{std::make_shared<FakeClock>(),       std::make_shared<FakeRandom>(),
                      std::make_shared<FakeDesktop>(),     std::make_shared<FakePasteboard>(),
                      std::make_shared<FakeTrash>(),       std::make_shared<FakeLoginItem>(),
                      std::make_shared<FakeCredentials>(), std::make_shared<FakeTransport>(),
                      std::make_shared<FakeClassifier>()};
    return std::make_unique<Studio>(std::move(files), std::move(platform));
}

// Draws the widget at twice the pixel density, on the palette of the appearance.
bool draw(QWidget& widget, QSize size, bool dark, const QString& file) {
    widget.setPalette(Ink::palette(dark));
    widget.setAutoFillBackground(true);
    widget.resize(size);
    // Shown offscreen, so that every layout has placed its widgets.
    widget.show();
    QCoreApplication::processEvents();
    // The item views' thumbnails decode off the GUI thread; they are drawn once they are there.
    QDeadlineTimer patience(10000);
    for (const ThumbLoader* loader : widget.findChildren<ThumbLoader*>())
        while (loader->pending() > 0 && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image);
    return image.save(file);
}

// Every piece of the kit on one sheet.
QWidget* kitSheet(Studio& studio) {
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(10);
    grid->addWidget(new Wordmark, 0, 0);
    grid->addWidget(new TitleLine(QStringLiteral("Täglicher Wechsel")), 0, 1);
    auto* bright = new Press(
        new ActionLabel(QStringLiteral("Erstellen"), QStringLiteral("sparkles")), true, false, 10);
    grid->addWidget(bright, 1, 0);
    auto* soft = new Press(new ActionLabel(QStringLiteral("Abbrechen"), QStringLiteral("xmark")),
                           false, true, 10);
    grid->addWidget(soft, 1, 1);
    auto* disabled = new Press(
        new ActionLabel(QStringLiteral("Speichern"), QStringLiteral("checkmark")), true, false, 10);
    disabled->setEnabled(false);
    grid->addWidget(disabled, 2, 0);
    auto* glyphs = new QWidget;
    auto* rows = new QGridLayout(glyphs);
    rows->setContentsMargins(0, 0, 0, 0);
    const QStringList symbols = QDir(QStringLiteral(":/symbols")).entryList();
    for (int i = 0; i < symbols.size(); ++i)
        rows->addWidget(new Glyph(symbols[i].chopped(4), symbols[i].chopped(4)), i / 16, i % 16);
    grid->addWidget(glyphs, 3, 0, 1, 2);
    grid->addWidget(new Hint(QStringLiteral("Halvea kopiert die Bilder dieses Ordners einmalig. "
                                            "Unterordner bleiben unverändert.")),
                    4, 0, 1, 2);
    auto* field = new QLineEdit(QStringLiteral("Bergsee am Morgen"));
    fieldBox(field);
    grid->addWidget(field, 5, 0, 1, 2);
    auto* thumbs = new QWidget;
    auto* tiles = new QHBoxLayout(thumbs);
    tiles->setContentsMargins(0, 0, 0, 0);
    for (qsizetype i = 0; i < std::min<qsizetype>(3, studio.state.pictures.size()); ++i) {
        auto* tile = new Thumb(studio, studio.state.pictures[i].id, 10, false);
        tile->setFixedSize(94, 94);
        tiles->addWidget(tile);
        if (i == 0) {
            auto* mark = new SelectionMark(tile);
            mark->move(68, 6);
        }
    }
    auto* empty = new Thumb(studio, std::nullopt, 10, false);
    empty->setFixedSize(94, 94);
    tiles->addWidget(empty);
    grid->addWidget(thumbs, 6, 0, 1, 2);
    return sheet;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("build/screens");
    QTextStream err(stderr);
    if (!QDir().mkpath(out)) {
        err << "cannot create " << out << "\n";
        return 1;
    }
    QTemporaryDir temp;
    const std::unique_ptr<Studio> studio = fixture(temp.filePath(QStringLiteral("Brisel")));

    const CollectionState examples = studio->state;
    const QList<Picture> library = examples.pictures;
    // The examples again under new ids, each in a collection of its own, so that the board
    // shows `count` names.
    const auto named = [&](int count) {
        CollectionState made = examples;
        made.pictures.clear();
        for (int i = 0; i < count; ++i) {
            Picture copy = library[i % library.size()];
            copy.id = QStringLiteral("%1-%2").arg(copy.id).arg(i);
            copy.group = QStringLiteral("Sammlung %1").arg(QChar(u'A' + i));
            made.pictures << copy;
        }
        made.current = made.pictures.isEmpty() ? QString() : made.pictures.first().id;
        return made;
    };
    const auto reset = [&](Studio& s, const CollectionState& state) {
        s.show(Route::Case::home);
        s.state = state;
        s.busy.clear();
        s.showsPictureInfo = false;
        s.clearIssue();
    };

    // The examples in the in-app trash, the first as a picture of the user's own.
    const auto trashed = [&] {
        CollectionState made = examples;
        QList<RemovedPicture> removed;
        for (qsizetype i = 0; i < std::min<qsizetype>(4, library.size()); ++i) {
            Picture gone = library[i];
            if (i == 0)
                gone.type = Picture::Origin::original;
            gone.title = i == 1 ? QStringLiteral("Rock & <b>Roll</b>") : gone.title;
            removed << RemovedPicture{gone, i, false};
            made.pictures.removeAll(library[i]);
        }
        made.removed = removed;
        made.current = made.pictures.first().id;
        return made;
    };
    // A draft of the first example for Google's newest model.
    const auto drafting = [&](Studio& s) {
        CollectionState made = examples;
        made.preferences.selectedProvider = ImageProvider::google;
        made.preferences.googleChoice = GoogleImageModel::three;
        made.preferences.hasGoogleKey = true;
        reset(s, made);
        const Picture guide = s.state.pictures.first();
        Direction plan;
        plan.id = guide.styleKey();
        plan.group = guide.group;
        plan.name = QStringLiteral("Gipfel");
        plan.reference = guide.id;
        s.planned = plan;
        s.artInput.guide = PictureGuide::saved(guide);
        s.artInput.group = guide.group;
        s.show(Route::Case::render);
    };
    // Presses the button of a row in the screen's list, as a click does.
    const auto pressRow = [](Panel& panel, const QString& name) {
        auto* rows = panel.findChild<PictureRowList*>();
        if (!rows)
            return;
        const QPointF at = rows->cellRect(name).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, rows->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(rows->viewport(), &event);
        }
    };

    // Every state drawn, each with what brings the controller there, and what is done on the
    // screen once it is shown.
    const struct {
        QString name;
        std::function<void(Studio&)> open;
        std::function<void(Panel&)> then = {};
    } states[] = {
        {QStringLiteral("home"), [&](Studio& s) { reset(s, examples); }},
        {QStringLiteral("home-info"),
         [&](Studio& s) {
             reset(s, examples);
             s.showsPictureInfo = true;
         }},
        {QStringLiteral("home-busy"),
         [&](Studio& s) {
             reset(s, examples);
             s.busy = QStringLiteral("Bild wird eingefügt …");
         }},
        {QStringLiteral("home-badge"),
         [&](Studio& s) {
             reset(s, examples);
             s.state.lastSet = s.current().id;
             s.message = QStringLiteral("Früsch tapeziert.");
         }},
        {QStringLiteral("home-empty-selection"),
         [&](Studio& s) {
             CollectionState filtered = examples;
             filtered.preferences.categories = TextSet{QStringLiteral("Reisen")};
             filtered.removed = QList<RemovedPicture>{{library.first(), 0, false}};
             filtered.pictures.removeFirst();
             reset(s, filtered);
         }},
        {QStringLiteral("welcome"), [&](Studio& s) { reset(s, CollectionState::empty()); }},
        {QStringLiteral("board-0"),
         [&](Studio& s) {
             reset(s, CollectionState::empty());
             s.show(Route::Case::collections);
         }},
        {QStringLiteral("board-2"),
         [&](Studio& s) {
             CollectionState two = named(4);
             for (qsizetype i = 0; i < two.pictures.size(); ++i)
                 two.pictures[i].group =
                     i % 2 ? QStringLiteral("Neon") : QStringLiteral("Fotografie");
             two.preferences.categories = TextSet{QStringLiteral("Neon")};
             reset(s, two);
             s.show(Route::Case::collections);
         }},
        {QStringLiteral("board-11"),
         [&](Studio& s) {
             reset(s, named(11));
             s.show(Route::Case::collections);
         }},
        {QStringLiteral("board-12"),
         [&](Studio& s) {
             CollectionState twelve = named(12);
             twelve.preferences.untilMonth = QStringLiteral("2025-03");
             reset(s, twelve);
             s.show(Route::Case::collections);
         }},
        {QStringLiteral("rename"),
         [&](Studio& s) {
             reset(s, examples);
             s.beginRename(RenameItem::picture(s.current().id));
         }},
        {QStringLiteral("rename-invalid"),
         [&](Studio& s) {
             reset(s, examples);
             s.beginRename(RenameItem::picture(s.current().id));
             s.renameDraft = QStringLiteral("   ");
         }},
        {QStringLiteral("add"),
         [&](Studio& s) {
             reset(s, examples);
             s.show(Route::Case::add);
         }},
        {QStringLiteral("add-busy"),
         [&](Studio& s) {
             reset(s, examples);
             s.show(Route::Case::add);
             s.busy = QStringLiteral("Bild wird eingefügt …");
         }},
        {QStringLiteral("sources"),
         [&](Studio& s) {
             CollectionState chosen = examples;
             chosen.preferences.sourceIDs =
                 TextSet{library[0].id, library[3].id, library[library.size() - 1].id};
             reset(s, chosen);
             s.show(Route::Case::settings);
             s.chooseSources();
         }},
        {QStringLiteral("sources-empty"),
         [&](Studio& s) {
             CollectionState none = CollectionState::empty();
             none.preferences.selectedProvider = ImageProvider::local;
             reset(s, none);
             s.show(Route::Case::settings);
             s.chooseSources();
         }},
        {QStringLiteral("categories"),
         [&](Studio& s) {
             CollectionState odd = examples;
             odd.preferences.categories = TextSet{QStringLiteral("A & <b>B</b>")};
             reset(s, odd);
             s.chooseCategories(s.current());
         }},
        {QStringLiteral("categories-typed"),
         [&](Studio& s) {
             reset(s, examples);
             s.chooseCategories(s.current());
             s.customGroup = QStringLiteral("Rock & Roll");
         }},
        {QStringLiteral("references"),
         [&](Studio& s) {
             drafting(s);
             s.chooseReferences();
             if (s.referenceOptions().size() > 2) {
                 s.toggleReference(s.referenceOptions()[0].id);
                 s.toggleReference(s.referenceOptions()[2].id);
             }
         }},
        {QStringLiteral("trash"),
         [&](Studio& s) {
             reset(s, trashed());
             s.show(Route::Case::collections);
             s.show(Route::Case::trash);
         }},
        {QStringLiteral("trash-confirm"),
         [&](Studio& s) {
             reset(s, trashed());
             s.show(Route::Case::collections);
             s.show(Route::Case::trash);
         },
         [&](Panel& panel) { pressRow(panel, QStringLiteral("trash.") + library[0].id); }},
        {QStringLiteral("notice-undo"),
         [&](Studio& s) {
             reset(s, examples);
             s.notice(QStringLiteral("Bild gelöscht."), s.current().id);
         }},
        {QStringLiteral("problem"),
         [&](Studio& s) {
             reset(s, examples);
             s.report(NoteError(QStringLiteral(
                 "Kein Bild in der Zwischenablage. Kopiere ein Bild oder markiere mit "
                 "Umschalt+Druck einen Bildausschnitt.")));
         }},
    };

    int written = 0;
    for (const auto& shown : states) {
        for (const bool dark : {false, true}) {
            shown.open(*studio);
            studio->state.preferences.darkAppearance = dark;
            Panel panel(*studio);
            if (shown.then) {
                panel.setPalette(Ink::palette(dark));
                panel.resize(Panel::size(*studio));
                panel.show();
                QCoreApplication::processEvents();
                shown.then(panel);
            }
            const QString file = QDir(out).filePath(
                shown.name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
            if (!draw(panel, Panel::size(*studio), dark, file)) {
                err << "cannot write " << file << "\n";
                return 1;
            }
            ++written;
        }
    }
    for (const bool dark : {false, true}) {
        std::unique_ptr<QWidget> sheet(kitSheet(*studio));
        const QString file = QDir(out).filePath(dark ? QStringLiteral("kit-dark.png")
                                                     : QStringLiteral("kit-light.png"));
        // As large as its pieces want, so that none is cut off.
        if (!draw(*sheet, sheet->sizeHint().expandedTo(QSize(panelWidth * 2, 0)), dark, file)) {
            err << "cannot write " << file << "\n";
            return 1;
        }
        ++written;
    }
    QTextStream(stdout) << written << " screens in " << out << "\n";
    return 0;
}
