/*
 * Checks what renderNow does with a draft: which drafts it turns down before asking for a picture,
 * how it derives title, collection and notice on success, and what it restores after a failure.
 * The generator is replaced through mockGenerate, and an empty asked list shows that no picture
 * was requested. A successful run uses the draft up, so tests that render repeatedly open a new
 * one each time.
 */
#include "creation_fixture.h"

using namespace CreationFixture;

namespace {

class RenderDraftTest : public GeneratingTest {
protected:
    void SetUp() override {
        GeneratingTest::SetUp();
        studio->state.preferences.selectedProvider = ImageProvider::openAI;
        studio->state.preferences.hasKey = true;
        // A fatal assertion leaves SetUp at once, so no draft is opened when the starting state
        // could not be saved.
        ASSERT_TRUE(studio->save());
        openDraft(*studio, guide);
    }

    // A mix draft of the guide and a second stored picture, as the collection board makes it.
    void openMix(const QString& group) {
        const Picture second = storedPicture(studio->files, QStringLiteral("second"));
        studio->state.pictures.append(second);
        // OpenAI stays selected, but a mix goes to Google, so it needs that key as well.
        studio->state.preferences.hasGoogleKey = true;
        studio->artInput.examples = {second};
        // The pool names both pictures, while examples carries only the second, because the guide
        // is already in the draft as its guide.
        studio->artInput.mixPool = QList<QString>{guide.id, second.id};
        // Kept exactly as passed, so tests can hand in other spacing or case than the stored
        // collection has.
        studio->artInput.group = group;
    }
};

} // namespace

TEST_F(RenderDraftTest, ADraftThatCannotBeSentStaysOnTheCreationScreen) {
    const struct {
        const char* name;
        std::function<void(Studio&, const Picture&)> spoil;
        QString problem;
    } cases[] = {
        {"the guide's file was deleted",
         [](Studio& s, const Picture& g) { QFile::remove(s.files.url(g)); },
         QStringLiteral("Das gewählte Referenzbild fehlt.")},
        {"the guide was removed from the collection",
         [](Studio& s, const Picture&) { s.state.pictures.clear(); },
         QStringLiteral("Das gewählte Referenzbild fehlt.")},
        {"extra references for a model that takes none",
         [](Studio& s, const Picture&) {
             s.artInput.examples = {picture(QStringLiteral("x"))};
         },
         QStringLiteral("Prüfe die ausgewählten Vorlagen vor dem Erstellen.")},
        {"an extra reference whose file changed",
         [](Studio& s, const Picture&) {
             s.state.preferences.selectedProvider = ImageProvider::google;
             s.state.preferences.hasGoogleKey = true;
             Picture changed = storedPicture(s.files, QStringLiteral("x"));
             // The library receives its copy before the file name changes. The draft's copy then
             // disagrees with it, although the id x is still found.
             s.state.pictures.append(changed);
             changed.file = QStringLiteral("old.jpg");
             s.artInput.examples = {changed};
         },
         QStringLiteral("Prüfe die ausgewählten Vorlagen vor dem Erstellen.")},
        {"a mix whose picture was refused since",
         [](Studio& s, const Picture&) {
             const Picture second = storedPicture(s.files, QStringLiteral("second"));
             s.state.pictures.append(second);
             // Only the library's copy is marked as refused. The draft gets the older copy, so the
             // refusal can be noticed only by looking the picture up again.
             s.state.pictures.last().disliked = true;
             s.state.preferences.hasGoogleKey = true;
             s.artInput.examples = {second};
             s.artInput.mixPool = QList<QString>{QStringLiteral("guide"), second.id};
         },
         QStringLiteral("Eine Vorlage ist nicht mehr verfügbar. Stelle den Mix erneut zusammen.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases remove files or empty the library, so each one needs the starting state
        // again.
        SetUp();
        c.spoil(*studio, guide);
        // Copied after spoiling, since some cases alter the draft themselves. The comparison then
        // covers only what renderNow does to it.
        const ArtInput draft = studio->artInput;

        runTask(studio->renderNow());
        EXPECT_EQ(studio->problem, c.problem);
        EXPECT_EQ(studio->route(), Route(Route::Case::render));
        EXPECT_TRUE(studio->artInput == draft);
        EXPECT_TRUE(asked.isEmpty());
    }
}

TEST_F(RenderDraftTest, NothingHappensWhileBusyOrWithoutADraftOrKey) {
    studio->busy = QStringLiteral("Am Tapeziere …");
    runTask(studio->renderNow());
    EXPECT_EQ(studio->route(), Route(Route::Case::render));
    // A call while busy is ignored silently, without a message or a change of screen.
    EXPECT_TRUE(studio->problem.isEmpty());

    // Busy has to be cleared first, or it would hide the effect of the missing key.
    studio->busy.clear();
    studio->state.preferences.hasKey = false;
    runTask(studio->renderNow());
    EXPECT_EQ(studio->route(), Route(Route::Case::settings)) << "the key is entered there";
    EXPECT_TRUE(studio->planned.has_value()) << "the draft waits on the back stack";
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(studio->state.charges, std::nullopt);
}

TEST_F(RenderDraftTest, AReadOnlyCollectionTakesNoNewPicture) {
    // This is not valid JSON, so the collection cannot be read and the next studio opens
    // read-only.
    writeBytes("{kaputt");
    auto broken = open();
    ASSERT_TRUE(broken->readOnly());
    // The second studio gets the same generator, so a request from it would show up in the same
    // asked list.
    broken->mockGenerate = studio->mockGenerate;
    // Each studio has its own state. Without this flag the missing key could stop the draft before
    // the read-only check does.
    broken->state.preferences.hasKey = true;
    openDraft(*broken, guide);

    runTask(broken->renderNow());
    EXPECT_EQ(broken->problem, QStringLiteral("Halvea kann gerade keine neuen Bilder speichern. "
                                              "Bitte prüfe deine Sammlung."));
    EXPECT_EQ(broken->route(), Route(Route::Case::render));
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(RenderDraftTest, ATypedTitleNamesThePictureTrimmedAndCut) {
    const QString seventy(70, QLatin1Char('t'));
    // Seventy letters are cut to sixty. A title of blanks is empty once trimmed, so the picture
    // gets Gipfel, the name used when nothing was typed.
    const struct {
        QString typed;
        QString title;
    } cases[] = {
        {QStringLiteral("  Sonnenuntergang \n"), QStringLiteral("Sonnenuntergang")},
        {seventy, seventy.left(60)},
        {QStringLiteral("   "), QStringLiteral("Gipfel")},
    };
    for (const auto& c : cases) {
        openDraft(*studio, guide);
        studio->artInput.pasteName = c.typed;
        runTask(studio->renderNow());
        EXPECT_EQ(studio->state.pictures.first().title, c.title);
    }
}

TEST_F(RenderDraftTest, AMixLandsInTheExistingCollectionNamedAfterIt) {
    // Trimmed and compared without regard to case, this matches the existing Berge. That spelling
    // is then used for both the collection and the title.
    openMix(QStringLiteral("  BERGE "));
    runTask(studio->renderNow());

    const Picture made = studio->state.pictures.first();
    EXPECT_EQ(made.group, QStringLiteral("Berge"));
    EXPECT_EQ(made.title, QStringLiteral("Mix · Berge"));
    EXPECT_EQ(made.generatedWith, QStringLiteral("gemini-nano-banana-3"));
    EXPECT_EQ(studio->message, QStringLiteral("Deine Vorschau ist bereit."));
}

TEST_F(RenderDraftTest, TheNoticeSaysWhenThePictureLandsOutsideTheSelection) {
    // Only a selection that names other collections leads to the longer notice. An empty set and
    // no set at all both count as no restriction.
    const struct {
        std::optional<TextSet> selection;
        QString notice;
    } cases[] = {
        {TextSet{QStringLiteral("Meer")},
         QStringLiteral("Bild in «Berge» gespeichert. Diese Sammlung ist abgewählt.")},
        {TextSet{QStringLiteral("Berge")}, QStringLiteral("Deine Vorschau ist bereit.")},
        {TextSet{}, QStringLiteral("Deine Vorschau ist bereit.")},
        {std::nullopt, QStringLiteral("Deine Vorschau ist bereit.")},
    };
    for (const auto& c : cases) {
        studio->state.preferences.categories = c.selection;
        openDraft(*studio, guide);
        runTask(studio->renderNow());
        EXPECT_EQ(studio->message, c.notice);
        // The new picture becomes the current one even when its collection is not selected.
        EXPECT_EQ(studio->state.current, studio->state.pictures.first().id);
    }
}

TEST_F(RenderDraftTest, AFailureBringsBackTheDraftWithTheProviderUsed) {
    openMix(QStringLiteral("berge"));
    studio->artInput.subject = QStringLiteral("Ein Leuchtturm");
    studio->makingVariation = true;
    // The 30 is the waiting time in seconds. It has to come back both in the stored issue and in
    // the message shown.
    failure = std::make_exception_ptr(ServiceIssue(
        ImageProvider::google, ServiceIssue::Step::generation, ServiceIssue::Reason::rate, 30));
    const ArtInput draft = studio->artInput;

    runTask(studio->renderNow());
    EXPECT_EQ(studio->route(), Route(Route::Case::render));
    EXPECT_TRUE(studio->artInput == draft);
    // The restored draft keeps berge as typed, while the plan carries the matched spelling Berge.
    // The two are compared separately for that reason.
    EXPECT_EQ(studio->planned->group, QStringLiteral("Berge")) << "the canonical collection";
    EXPECT_EQ(studio->planned->name, QStringLiteral("Mix · Berge"));
    // Google made the attempt although OpenAI is selected. Keeping it as the one-time provider
    // means that another try goes to the same service.
    EXPECT_EQ(studio->oneTimeProvider, ImageProvider::google);
    EXPECT_TRUE(studio->makingVariation);
    ASSERT_TRUE(studio->serviceIssue.has_value());
    EXPECT_EQ(studio->serviceIssue->seconds, 30);
    EXPECT_EQ(studio->problem,
              QStringLiteral("Bildgenerierung bei Google · Zu viele Anfragen. Warte 30 Sekunden."));
}

TEST_F(RenderDraftTest, AFailureAfterTheUserMovedOnIsOnlyReported) {
    // The captured pointer lives in the lambda object and not in the coroutine, so the stored
    // lambda must outlive the task it started.
    studio->mockGenerate = [this](const Direction&) -> QCoro::Task<QByteArray> {
        // Changing the screen from inside the generator puts the move in the middle of the
        // request, before its failure is known.
        studio->show(Route::Case::settings);
        throw NoteError(QStringLiteral("Die Anfrage wurde abgelehnt."));
        // Never reached, but a co_return makes this lambda a coroutine. Without it the exception
        // would leave the call itself instead of being rethrown when the task is awaited.
        co_return QByteArray();
    };
    runTask(studio->renderNow());
    EXPECT_EQ(studio->route(), Route(Route::Case::settings));
    // The draft is not restored over the screen the user chose; the message alone tells of the
    // failure.
    EXPECT_FALSE(studio->planned.has_value());
    EXPECT_EQ(studio->problem, QStringLiteral("Die Anfrage wurde abgelehnt."));
}
