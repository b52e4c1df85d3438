// Draws the popover's screens for a fixture profile, in the light and the dark appearance, into
// PNG files: <route>-light.png and <route>-dark.png, and the interface kit as kit-*.png. Every
// state is drawn once more with the longest names a user may give, as <route>-long-*.png.
// With --fit it draws nothing and checks instead that every text of every state fits its room
// and every control lies inside the popover; it fails on the first state that does not.
#include "controller/studio.h"
#include "fit.h"
#include "kit/ink.h"
#include "kit/kit.h"
#include "kit/picture_grid.h"
#include "kit/picture_row.h"
#include "kit/symbols.h"
#include "kit/thumb.h"
#include "kit/wordmark.h"
#include "model/errors.h"
#include "model/service_issue.h"
#include "screens/creation/confirm.h"
#include "screens/creation/group_button.h"
#include "screens/creation/provider_row.h"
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

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVBoxLayout>
#include <functional>
#include <type_traits>
#include <vector>

namespace {

// The built-in examples in a profile of its own, with a pinned clock; `unreadable` leaves a
// damaged store behind, so that the profile opens read-only.
std::unique_ptr<Studio> fixture(const QString& folder, bool unreadable = false) {
    // The examples' path is a macro that the build has to define as a string literal, since
    // QStringLiteral accepts nothing else.
    Files files(folder, QStringLiteral(HALVEA_EXAMPLES), false, false);
    // A default state is written first, so the damaged variant below overwrites an existing store
    // with Truncate and nothing of the valid content remains behind the fragment.
    files.write(CollectionState());
    if (unreadable) {
        QFile store(files.storeFile());
        if (store.open(QIODevice::WriteOnly | QIODevice::Truncate))
            store.write("{ damaged");
    }
    // Every service is a fake passed by position, so this order has to follow the one Platform
    // declares. No state reaches the real desktop, trash, credentials or network through them.
    Platform platform{std::make_shared<FakeClock>(),       std::make_shared<FakeRandom>(),
                      std::make_shared<FakeDesktop>(),     std::make_shared<FakePasteboard>(),
                      std::make_shared<FakeTrash>(),       std::make_shared<FakeLoginItem>(),
                      std::make_shared<FakeCredentials>(), std::make_shared<FakeTransport>(),
                      std::make_shared<FakeClassifier>()};
    // The Studio takes over `files` and `platform`, so anything that still needs a path from
    // `files`, like the store file above, has to come before this line.
    return std::make_unique<Studio>(std::move(files), std::move(platform));
}

// The title of a picture, shown or in the in-app trash, whose file is missing; none when all
// are there.
std::optional<QString> withoutFile(const Studio& studio) {
    // Works on a copy: the list shares its data until the first append, which detaches it and
    // leaves the studio's own pictures as they are.
    QList<Picture> all = studio.state.pictures;
    // `removed` is optional, so it is tested before it is walked; a state without a trash
    // contributes its shown pictures only.
    if (studio.state.removed)
        for (const RemovedPicture& gone : *studio.state.removed)
            all << gone.picture;
    // as_const keeps the loop from detaching the list. The search stops at the first missing file,
    // which is enough for the caller to give up.
    for (const Picture& picture : std::as_const(all))
        if (!QFileInfo::exists(studio.files.url(picture)))
            return picture.title;
    return std::nullopt;
}

// Draws the widget at twice the pixel density, on the palette of the appearance. A menu keeps
// the colours its screen dressed it in: those are what the application shows.
bool draw(QWidget& widget, QSize size, bool dark, const QString& file) {
    // The palette alone paints nothing behind the children. The filled background covers the
    // transparent image with the window colour of the appearance.
    if (!qobject_cast<QMenu*>(&widget)) {
        widget.setPalette(Ink::palette(dark));
        widget.setAutoFillBackground(true);
    }
    // The size is set before the widget is shown, so the first layout pass already works with the
    // final room.
    widget.resize(size);
    // Shown offscreen, so that every layout has placed its widgets.
    widget.show();
    // Delivers the show, layout and paint events that are still queued; a plain show() returns
    // before they have all run.
    QCoreApplication::processEvents();
    // The item views' thumbnails decode off the GUI thread; they are drawn once they are there.
    QDeadlineTimer patience(10000);
    // The ten seconds are shared by all loaders together, not granted to each. When they run out
    // the loop ends without an error and the widget is drawn with what has arrived.
    for (const ThumbLoader* loader : widget.findChildren<ThumbLoader*>())
        while (loader->pending() > 0 && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more round for the updates that the last finished thumbnail queued, which would
    // otherwise come after the rendering.
    QCoreApplication::processEvents();
    // Twice the pixels for the same logical size: a 94 by 94 widget gives an image of 188 by 188
    // pixels.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    // Has to be set before render(), which then paints in logical coordinates. Without it the
    // widget would fill only the upper left quarter of the image.
    image.setDevicePixelRatio(2);
    // A new QImage holds uninitialised memory, so wherever the widget paints nothing, such as the
    // corners of a menu, there would be random pixels.
    image.fill(Qt::transparent);
    widget.render(&image);
    // The format follows from the file's suffix. The result is false when the file cannot be
    // written, which the callers turn into exit code 1.
    return image.save(file);
}

// Every piece of the kit on one sheet.
QWidget* kitSheet(Studio& studio) {
    // The sheet has no parent, so the caller owns it. Everything added to its layouts becomes its
    // child and is deleted with it.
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
    // Lists the compiled-in resource folder, so a symbol added there shows up on the sheet without
    // a change here.
    const QStringList symbols = QDir(QStringLiteral(":/symbols")).entryList();
    // Sixteen glyphs to a row: symbol 20 lands in row 1, column 4. chopped(4) removes the last
    // four characters of the file name, a dot and a three-letter suffix.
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
    // At most three thumbnails, and fewer when the studio holds fewer pictures. The explicit type
    // is needed because std::min takes both arguments as one type, and size() is no int.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, studio.state.pictures.size()); ++i) {
        auto* tile = new Thumb(studio, studio.state.pictures[i].id, 10, false);
        tile->setFixedSize(94, 94);
        tiles->addWidget(tile);
        if (i == 0) {
            // The mark is a child of the tile and in no layout, so it is placed by hand in the
            // tile's coordinates: 68 from the left leaves 26 of the 94 pixels.
            auto* mark = new SelectionMark(tile);
            mark->move(68, 6);
        }
    }
    // A Thumb without an id stands beside the others, so the sheet also shows the look of a tile
    // that has no picture.
    auto* empty = new Thumb(studio, std::nullopt, 10, false);
    empty->setFixedSize(94, 94);
    tiles->addWidget(empty);
    grid->addWidget(thumbs, 6, 0, 1, 2);
    return sheet;
}

} // namespace

// Opens an intact and a damaged profile in a temporary folder, then takes every entry of `states`
// through four runs: short and long names, each light and dark. A run either draws its panel or,
// with --fit, measures it. The first failure ends the program with exit code 1.
int main(int argc, char** argv) {
    // Has to happen before QApplication is constructed, which picks its platform plugin there. A
    // value that is already set wins, so the tool can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Read through the application, which has already taken out the options Qt handles itself;
    // mid(1) drops the program's name.
    QStringList arguments = app.arguments().mid(1);
    // The flag is removed wherever it stands, so the first argument left over is the output folder
    // and not the flag.
    const bool fitting = arguments.removeAll(QStringLiteral("--fit")) > 0;
    const QString out = arguments.isEmpty() ? QStringLiteral("build/screens") : arguments.first();
    QTextStream err(stderr);
    // mkpath also succeeds when the folder exists already. Fitting writes no files and therefore
    // needs no folder.
    if (!fitting && !QDir().mkpath(out)) {
        err << "cannot create " << out << "\n";
        return 1;
    }
    // Declared before both studios, so it is destroyed after them: the folder goes away only once
    // nothing has its files open any more.
    QTemporaryDir temp;
    const std::unique_ptr<Studio> studio = fixture(temp.filePath(QStringLiteral("Brisel")));
    const std::unique_ptr<Studio> damaged =
        fixture(temp.filePath(QStringLiteral("Brisel-damaged")), true);
    studio->mockAspect = damaged->mockAspect = 1.6;

    // A copy of the state as loaded. The runs change studio->state freely, and reset() returns to
    // this copy or to a state built from it.
    const CollectionState examples = studio->state;
    // The states below need at least five examples: "sources" reads library[3], and trashed()
    // takes four away and then asks for the first of the rest.
    const QList<Picture> library = examples.pictures;
    // The longest names a user may give: 40 characters for a collection, 100 for a title, each
    // beginning with the example's own name so that they stay apart.
    bool lengthy = false;
    // Works the same for equal input, on which longNames relies. "Neon" with a limit of 40 becomes
    // the name, a space and the first 35 characters of the filler. The filler has more than 100
    // characters, so even a single letter reaches either limit.
    const auto lengthen = [](const QString& name, qsizetype limit) {
        static const QString filler = QStringLiteral(
            "Wanderwochen im Hochgebirge zwischen Gletschern, Bergseen und blühenden Alpweiden "
            "im Spätsommer bei Föhn und klarer Fernsicht");
        // An empty name stays empty, because it means that there is none, and a name already at or
        // over the limit is returned uncut.
        return name.isEmpty() || name.size() >= limit ? name
                                                      : QString(name + u' ' + filler).left(limit);
    };
    const auto longNames = [&](CollectionState state) {
        const auto picture = [&](Picture& p) {
            p.group = lengthen(p.group, 40);
            p.title = lengthen(p.title, 100);
        };
        // `state` is a parameter by value, so the references change this copy and never the
        // caller's state.
        for (Picture& p : state.pictures)
            picture(p);
        if (state.removed)
            for (RemovedPicture& gone : *state.removed)
                picture(gone.picture);
        // The chosen collections go through the same function with the same limit as the pictures'
        // groups. Otherwise the selection would name collections that no picture belongs to any
        // more.
        if (state.preferences.categories) {
            TextSet chosen;
            for (const QString& group : *state.preferences.categories)
                chosen.insert(lengthen(group, 40));
            state.preferences.categories = chosen;
        }
        return state;
    };
    // The examples again under new ids, each in a collection of its own, so that the board
    // shows `count` names.
    const auto named = [&](int count) {
        CollectionState made = examples;
        made.pictures.clear();
        for (int i = 0; i < count; ++i) {
            // The index wraps around, so `count` may exceed the number of examples. The same
            // picture then appears several times, which is why each copy gets its position
            // appended to the id.
            Picture copy = library[i % library.size()];
            copy.id = QStringLiteral("%1-%2").arg(copy.id).arg(i);
            // Counts up the alphabet: named(5) gives "Sammlung A" to "Sammlung E", named(12) ends
            // at "Sammlung L". More than 26 would run past the letters.
            copy.group = QStringLiteral("Sammlung %1").arg(QChar(u'A' + i));
            made.pictures << copy;
        }
        // The ids have changed, so the examples' current id would match no picture here. With a
        // count of 0 there is no first picture and the id stays empty.
        made.current = made.pictures.isEmpty() ? QString() : made.pictures.first().id;
        return made;
    };
    // All runs share one studio, so each state begins by clearing what an earlier one left: the
    // route, a running task, the picture info and a reported issue.
    const auto reset = [&](Studio& s, const CollectionState& state) {
        s.show(Route::Case::home);
        // The only place where `lengthy` takes effect. Names that an entry writes into s.state
        // after reset() are therefore not lengthened, unless they were read from s.state
        // themselves.
        s.state = lengthy ? longNames(state) : state;
        s.busy.clear();
        s.showsPictureInfo = false;
        s.clearIssue();
    };

    // The settings over the examples, AI scenes from the first picture.
    const auto settings = [&](Studio& s, Rotation mode, std::optional<ImageProvider> provider,
                              bool key) {
        CollectionState made = examples;
        made.preferences.mode = mode;
        made.preferences.selectedProvider = provider;
        made.preferences.sourceIDs = TextSet{library.first().id};
        // With `key` set exactly one of the two flags becomes true: Google's for Google, the other
        // one for every other choice. An empty `provider` also compares unequal to google and so
        // lands here.
        made.preferences.hasKey = key && provider != ImageProvider::google;
        made.preferences.hasGoogleKey = key && provider == ImageProvider::google;
        // The route comes after reset(), which would otherwise lead back to home. Callers adjust
        // s.state afterwards, as the whole state is replaced here.
        reset(s, made);
        s.show(Route::Case::settings);
    };
    const auto press = [](const QString& name) {
        // The name is captured by value, because the returned function runs long after the
        // argument of press() is gone. If the panel has no such button, nothing is pressed and the
        // panel is used as it is.
        return [name](Panel& panel) {
            if (auto* button = panel.findChild<QAbstractButton*>(name))
                button->click();
        };
    };

    // A draft of a new scene after the shown picture, with an OpenAI key.
    const auto draft = [&](Studio& s) {
        reset(s, examples);
        s.state.preferences.selectedProvider = ImageProvider::openAI;
        s.state.preferences.hasKey = true;
        // Read after reset(), so that the plan and the input below carry the long group and title
        // in the runs with long names.
        const Picture guide = s.current();
        Direction plan;
        plan.id = guide.styleKey();
        plan.group = guide.group;
        plan.name = guide.title;
        plan.reference = guide.id;
        s.planned = plan;
        s.makingVariation = true;
        // Starts from fresh input, so that nothing typed or chosen in an earlier state remains in
        // the fields not set below.
        s.artInput = ArtInput();
        s.artInput.guide = PictureGuide::saved(guide);
        s.artInput.group = guide.group;
        s.artInput.mode = Rendition::scene;
        s.artInput.idea = s.state.nextScene(plan, std::nullopt, std::nullopt, QString());
        s.artInput.suggestion = QStringLiteral("Warmes Abendlicht, gedeckte Farben, feine Körnung");
        // Emphasis and suggestion begin as the same text; "render-limit" later replaces only the
        // emphasis and so shows the two differing.
        s.artInput.emphasis = s.artInput.suggestion;
        s.show(Route::Case::render);
    };
    const auto confirm = [](Panel& panel) { return panel.findChild<Confirm*>(); };

    // The examples in the in-app trash, the first as a picture of the user's own.
    const auto trashed = [&] {
        CollectionState made = examples;
        QList<RemovedPicture> removed;
        // Takes up to four pictures from the front. `i` is stored with each as its position in the
        // library.
        for (qsizetype i = 0; i < std::min<qsizetype>(4, library.size()); ++i) {
            Picture gone = library[i];
            if (i == 0) {
                // The type has to change before the path is asked for, since the path of a picture
                // depends on it.
                gone.type = Picture::Origin::original;
                // The user's own pictures live in the profile's folder, not among the examples.
                const QString own = studio->files.url(gone);
                QDir().mkpath(QFileInfo(own).path());
                // Gives the changed picture a file, without which withoutFile() would stop the
                // run. QFile::copy never overwrites, so on later calls it fails harmlessly and the
                // first copy stays in use.
                QFile::copy(studio->files.url(library[i]), own);
            }
            // The second title has an ampersand and tags, which a widget would turn into a
            // mnemonic or bold type if it took the title for anything but plain text.
            gone.title = i == 1 ? QStringLiteral("Rock & <b>Roll</b>") : gone.title;
            removed << RemovedPicture{gone, i, false};
            // Removes by the unchanged library entry. `gone` may have a new type or title by now
            // and need not compare equal to it.
            made.pictures.removeAll(library[i]);
        }
        made.removed = removed;
        // The example that was current may be among those removed, so the first remaining one
        // takes its place.
        made.current = made.pictures.first().id;
        return made;
    };
    // A draft of the first example for Google's newest model.
    const auto drafting = [&](Studio& s) {
        CollectionState made = examples;
        made.preferences.selectedProvider = ImageProvider::google;
        made.preferences.googleChoice = GoogleImageModel::three;
        made.preferences.hasGoogleKey = true;
        // The preferences are set on `made` beforehand, because reset() replaces the whole state.
        // The guide is then read from s.state to get the names of this run.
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
        // Without a list in the panel nothing is pressed, and the panel is used as it stands.
        auto* rows = panel.findChild<PictureRowList*>();
        if (!rows)
            return;
        // The rows are painted cells and not widgets, so there is no button to click(); the
        // position has to come from the list itself, in the viewport's coordinates.
        const QPointF at = rows->cellRect(name).center();
        // A click needs both events in this order. The buttons held down are the left one during
        // the press and none during the release, as real events report them.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, rows->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            // Sent to the viewport, which receives the mouse events of a scroll area. sendEvent
            // returns only after delivery, so the event may live on the stack.
            QCoreApplication::sendEvent(rows->viewport(), &event);
        }
    };

    // Every state drawn, each with what brings the controller there; `then` acts on the shown
    // panel before it is drawn, and a widget that `after` returns is drawn on its own as
    // <name>-menu.
    const struct {
        // The entries are filled by position: one that needs `after` has to spell out `then` and
        // `readOnly` as well. The lambdas capture locals of main by reference, which is sound
        // because the table lives in main too.
        QString name;
        std::function<void(Studio&)> open;
        std::function<void(Panel&)> then = {};
        // Runs on the damaged profile in place of the intact one.
        bool readOnly = false;
        // A returned widget belongs to the caller, which deletes it. A null pointer means that the
        // function only acted on the panel, so no menu image is written.
        std::function<QWidget*(Panel&)> after = {};
    } states[] = {
        {QStringLiteral("settings-openai"),
         [&](Studio& s) { settings(s, Rotation::originals, std::nullopt, false); }},
        {QStringLiteral("settings-google"),
         [&](Studio& s) {
             settings(s, Rotation::generated, ImageProvider::google, true);
             s.state.preferences.batchEnabled = true;
             s.state.preferences.autoAnalysis = ImageProvider::google;
             // Takes the group from s.state and not from the examples, so it matches the
             // lengthened collection in the long runs.
             s.state.preferences.categories = TextSet{s.state.pictures.first().group};
         }},
        // One collection until the month's end: the longest title of the collection row.
        {QStringLiteral("settings-month-end"),
         [&](Studio& s) {
             settings(s, Rotation::mix, ImageProvider::openAI, true);
             s.state.preferences.categories = TextSet{s.state.pictures.first().group};
             s.state.preferences.untilMonth = QStringLiteral("2026-03");
         }},
        {QStringLiteral("settings-local"),
         [&](Studio& s) { settings(s, Rotation::mix, ImageProvider::local, false); }},
        {QStringLiteral("settings-approval"),
         [&](Studio& s) { settings(s, Rotation::mix, ImageProvider::openAI, true); },
         press(QStringLiteral("settings.main"))},
        {QStringLiteral("settings-paused"),
         [&](Studio& s) {
             settings(s, Rotation::generated, ImageProvider::openAI, true);
             s.state.preferences.daily = true;
             s.state.preferences.resumeDay = QStringLiteral("2026-03-17");
         }},
        {QStringLiteral("settings-planned"),
         [&](Studio& s) {
             settings(s, Rotation::originals, ImageProvider::openAI, true);
             s.show(Route::Case::home);
             s.show(Route::Case::render);
             s.planned = Direction{QStringLiteral("plan")};
             s.show(Route::Case::settings);
         }},
        {QStringLiteral("settings-readonly"),
         [&](Studio& s) { s.show(Route::Case::settings); },
         {},
         true},
        {QStringLiteral("issue-locked"),
         [&](Studio& s) {
             settings(s, Rotation::originals, ImageProvider::openAI, true);
             s.show(Route::Case::home);
             // Reported last: settings() calls reset(), which would clear the issue again.
             s.report(ServiceIssue(ImageProvider::openAI, ServiceIssue::Step::key,
                                   ServiceIssue::Reason::locked));
         }},
        {QStringLiteral("issue-quota"),
         [&](Studio& s) {
             settings(s, Rotation::originals, ImageProvider::openAI, true);
             s.state.preferences.hasGoogleKey = true;
             s.show(Route::Case::render);
             s.report(ServiceIssue(ImageProvider::openAI, ServiceIssue::Step::generation,
                                   ServiceIssue::Reason::quota));
         }},
        // Three actions, more than one line holds.
        {QStringLiteral("issue-three-actions"),
         [&](Studio& s) {
             settings(s, Rotation::originals, ImageProvider::google, true);
             s.state.preferences.hasKey = true;
             s.show(Route::Case::render);
             s.report(ServiceIssue(ImageProvider::google, ServiceIssue::Step::generation,
                                   ServiceIssue::Reason::invalid));
         }},
        {QStringLiteral("render-draft"), draft},
        {QStringLiteral("render-mix"),
         [&](Studio& s) {
             reset(s, named(5));
             s.state.preferences.hasGoogleKey = true;
             s.show(Route::Case::collections);
             s.prepareMix(std::nullopt, true);
         },
         {},
         false,
         [&](Panel& panel) -> QWidget* {
             // The thumbnails decode once painted: paint, wait for them, then draw.
             auto* grid = panel.findChild<PictureGrid*>();
             // Grabbing paints the view once into a pixmap that is thrown away; this is what makes
             // it request its thumbnails. Before that the loader would have nothing pending and
             // the wait would end at once.
             grid->viewport()->grab();
             const QDeadlineTimer deadline(10000);
             while (grid->loader().pending() > 0 && !deadline.hasExpired())
                 QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
             // Lets the view take in the last thumbnails before the panel is drawn.
             QCoreApplication::processEvents();
             return nullptr;
         }},
        {QStringLiteral("render-new-collection"),
         draft,
         {},
         false,
         [&](Panel& panel) -> QWidget* {
             auto* choice = panel.findChild<GroupButton*>();
             const std::unique_ptr<QMenu> menu = choice->menu();
             // The entry is picked by its position, so an action appended to this menu would
             // change what the state shows. The menu itself is never opened and goes away at the
             // end of the function.
             menu->actions().last()->trigger();
             return nullptr;
         }},
        {QStringLiteral("render-provider"),
         draft,
         {},
         false,
         [&](Panel& panel) -> QWidget* {
             // release() hands the menu over as a plain pointer, and the loop below puts it into a
             // unique_ptr again.
             return panel.findChild<ProviderRow*>()->menu().release();
         }},
        {QStringLiteral("render-collections"),
         draft,
         {},
         false,
         [&](Panel& panel) -> QWidget* {
             return panel.findChild<GroupButton*>()->menu().release();
         }},
        {QStringLiteral("render-analysis"),
         draft,
         {},
         false,
         [&](Panel& panel) -> QWidget* {
             confirm(panel)->setConfirmAnalysis(true);
             return nullptr;
         }},
        {QStringLiteral("render-limit"),
         [&](Studio& s) {
             draft(s);
             s.state.preferences.monthlyCap = 1;
             s.state.charges = QList<CostEntry>{{QUuid::createUuid(), QStringLiteral("2026-03"),
                                                 10000, QStringLiteral("m"), false}};
             s.artInput.emphasis = QStringLiteral("Nur das Licht & die Farben");
             // The fields above were written directly, after draft() had already shown the route,
             // so the change is announced by hand.
             Q_EMIT s.changed();
         }},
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
             // The first picture has gone into the trash above, so it must not stay among the
             // shown ones as well.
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
             // Regroups the four collections of named(4) into two: pictures 0 and 2 go to
             // "Fotografie", 1 and 3 to "Neon".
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
             // Blanks only: the draft is not empty, yet it contains no visible character.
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
             // The first, the fourth and the last example, so that chosen and unchosen rows are
             // mixed.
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
             // Guards the indices 0 and 2 below; with two options or fewer none is toggled and the
             // screen appears without a choice.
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

    // `written` counts image files, menus and kit sheets included. `walked` and `texts` count only
    // under --fit: panels checked and texts measured in them.
    int written = 0;
    int walked = 0;
    int texts = 0;
    // Every state with the examples' names, then once more with the longest names.
    std::vector<std::pair<bool, const std::remove_reference_t<decltype(states[0])>*>> runs;
    // The table's entries are referred to by pointer, so they are not copied. All states come with
    // short names first, then all with long ones.
    for (const bool longest : {false, true})
        for (const auto& shown : states)
            runs.emplace_back(longest, &shown);
    for (const auto& [longest, state] : runs) {
        const auto& shown = *state;
        // Has to be set before shown.open() runs, because reset() reads it there.
        lengthy = longest;
        const QString name = shown.name + (longest ? QStringLiteral("-long") : QString());
        for (const bool dark : {false, true}) {
            Studio& s = shown.readOnly ? *damaged : *studio;
            // Opened anew for each appearance, since acting on the light panel may have changed
            // the studio that the dark one shares.
            shown.open(s);
            // A sample without its file would be drawn as a placeholder no user sees.
            if (const std::optional<QString> missing = withoutFile(s)) {
                // The check follows every open(), with --fit too, and names the state and the
                // title so that the lost file can be found.
                err << name << ": the picture «" << *missing << "» has no file\n";
                return 1;
            }
            // Comes after open(), as reset() replaces the preferences along with the rest of the
            // state, and before the panel is built from them.
            s.state.preferences.darkAppearance = dark;
            Panel panel(s);
            // `then` needs a laid out panel to find and press its buttons, and the check needs a
            // visible one. In other cases draw() shows the panel itself.
            if (shown.then || fitting) {
                panel.setPalette(Ink::palette(dark));
                panel.resize(Panel::size(s));
                panel.show();
                QCoreApplication::processEvents();
                if (shown.then)
                    shown.then(panel);
            }
            // The widget returned by `after` is held until the check is done and is deleted before
            // the panel, the reverse of their creation. That order also holds if it is a child of
            // the panel.
            if (fitting) {
                // What it opens in the screen counts; a menu it returns is a window of its own.
                const std::unique_ptr<QWidget> extra(shown.after ? shown.after(panel) : nullptr);
                // Layouts settle over a few passes once something was pressed or opened.
                for (int pass = 0; pass < 4; ++pass)
                    QCoreApplication::processEvents();
                // Depends on the panel being shown above: checkFit passes over widgets that are
                // not visible, so a hidden panel would report no faults at all.
                const FitFindings found = checkFit(panel);
                ++walked;
                texts += found.texts;
                if (!found.faults.isEmpty()) {
                    // Lists all faults of this state in this appearance, one to a line, before the
                    // program ends; later states are not checked any more.
                    err << name << (dark ? " dark" : " light") << ":\n  "
                        << found.faults.join(QStringLiteral("\n  ")) << "\n";
                    return 1;
                }
                continue;
            }
            // The parts add up to names such as home-light.png and home-long-dark.png.
            const QString file = QDir(out).filePath(
                name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
            // Prepares the panel again even if `then` has already done so, since `after` may be
            // set alone. The size is asked for anew, as it depends on the studio.
            if (shown.after) {
                panel.setPalette(Ink::palette(dark));
                panel.resize(Panel::size(s));
                panel.show();
                QCoreApplication::processEvents();
                // The returned widget lives until the end of this block, so it is gone before the
                // panel is drawn. What `after` did to the panel remains and appears in the image.
                if (const std::unique_ptr<QWidget> extra(shown.after(panel)); extra) {
                    const QString menuFile =
                        QDir(out).filePath(name + (dark ? QStringLiteral("-menu-dark.png")
                                                        : QStringLiteral("-menu-light.png")));
                    // A menu is in no layout, so it is drawn at the size it asks for itself.
                    if (!draw(*extra, extra->sizeHint(), dark, menuFile)) {
                        err << "cannot write " << menuFile << "\n";
                        return 1;
                    }
                    ++written;
                }
            }
            if (!draw(panel, Panel::size(s), dark, file)) {
                err << "cannot write " << file << "\n";
                return 1;
            }
            ++written;
        }
    }
    if (fitting) {
        QTextStream(stdout) << "every text fits: " << walked << " screen states, " << texts
                            << " texts\n";
        return 0;
    }
    // The sheet takes its thumbnails from the studio as the last entry left it. That entry resets
    // to the examples, so their pictures are there; one appended with an empty library would leave
    // only the empty tile.
    for (const bool dark : {false, true}) {
        // Built anew for each appearance and deleted at the end of the round, since kitSheet()
        // gives it no parent.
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
