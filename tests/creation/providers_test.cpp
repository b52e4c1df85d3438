/*
 * Checks how Studio handles image providers and their keys: choosing one for the profile or for a
 * single draft, and reading, storing and removing its key. A key leaves traces in the fake
 * keyring, the session cache, the preference flags and the store file; the tests check these after
 * success and failure. runTask() drives the asynchronous calls, and files().read() loads the store
 * again to show what was really saved. Loops over cases keep one studio, so each round has to set
 * up again what the round before changed.
 */
#include "creation_fixture.h"

#include <QDir>

using namespace CreationFixture;

namespace {

const QString aiPause = QStringLiteral("Neue KI-Einstellung. Bitte Wechsel erneut aktivieren.");

// An ASSERT inside these helpers ends the helper only, not the test that called it: a failed setup
// is reported, but the test goes on.
class ProvidersTest : public GeneratingTest {
protected:
    // A daily AI change that runs: a key, a source picture, the mode.
    void runDaily(Rotation mode) {
        Preferences& prefs = studio->state.preferences;
        prefs.selectedProvider = ImageProvider::openAI;
        prefs.hasKey = true;
        prefs.sourceIDs = TextSet{guide.id};
        prefs.mode = mode;
        prefs.daily = true;
        prefs.lastRun = QStringLiteral("2026-03-14");
        ASSERT_TRUE(studio->save());
    }

    void cacheKey(ImageProvider provider) {
        keys->keys[provider] = keyFor(provider);
        runTask(studio->keySession->read(provider, *keys, true, clock->now()));
        ASSERT_TRUE(studio->keySession->active().has_value());
    }

    // Makes the store unwritable from now on.
    void blockStore() {
        // Saving first makes sure that there is a file to remove. A folder then takes its path, so
        // writing the store there fails until the folder is gone.
        ASSERT_TRUE(studio->save());
        ASSERT_TRUE(QFile::remove(storePath()));
        ASSERT_TRUE(QDir().mkpath(storePath()));
    }
};

} // namespace

// Choosing the provider that is already selected must leave everything alone. Choosing Google
// drops the cached OpenAI key, the one-time choice and the automatic analysis, and since the
// running mode is generated, the daily change stops with a notice.
TEST_F(ProvidersTest, SelectingAnotherProviderStartsAfreshAndPausesAnAIChange) {
    runDaily(Rotation::generated);
    studio->state.preferences.autoAnalysis = ImageProvider::openAI;
    cacheKey(ImageProvider::openAI);
    openDraft(*studio, guide);
    studio->oneTimeProvider = ImageProvider::local;

    studio->selectProvider(ImageProvider::openAI);
    EXPECT_TRUE(studio->keySession->active().has_value()) << "the same provider changed things";
    EXPECT_EQ(studio->oneTimeProvider, ImageProvider::local);
    EXPECT_EQ(studio->state.preferences.autoAnalysis, ImageProvider::openAI);
    EXPECT_TRUE(studio->state.preferences.daily);

    studio->selectProvider(ImageProvider::google);
    EXPECT_FALSE(studio->keySession->active().has_value());
    EXPECT_EQ(studio->oneTimeProvider, std::nullopt);
    EXPECT_EQ(studio->state.preferences.autoAnalysis, std::nullopt);
    EXPECT_FALSE(studio->state.preferences.daily);
    EXPECT_EQ(studio->message, aiPause);
    const Preferences saved = files().read().preferences;
    EXPECT_EQ(saved.selectedProvider, ImageProvider::google);
    EXPECT_FALSE(saved.daily);

    studio->busy = QStringLiteral("Am Tapeziere …");
    studio->selectProvider(ImageProvider::local);
    EXPECT_EQ(studio->state.preferences.selectedProvider, ImageProvider::google);
}

// A row without an expected provider is a refusal, which keeps the extra picture and leaves a
// message standing. When accepted, Google keeps the picture, while OpenAI and the local server
// drop it. OpenAI needs its key for this, the local server does not.
TEST_F(ProvidersTest, ADraftTakesAnotherProviderOnlyWhereItMay) {
    const Picture extra = storedPicture(studio->files, QStringLiteral("extra"));
    const struct {
        const char* name;
        bool onCreationScreen;
        bool mix;
        // True for the mix as well, so that its row is refused for being a mix and not for a
        // missing key.
        bool openAIKeyStored;
        ImageProvider chosen;
        std::optional<ImageProvider> provider;
        bool keepsExamples;
    } cases[] = {
        {"the selected provider keeps the references", true, false, false, ImageProvider::google,
         ImageProvider::google, true},
        {"the local server drops them", true, false, false, ImageProvider::local,
         ImageProvider::local, false},
        {"a provider without a key while another has one", true, false, false,
         ImageProvider::openAI, std::nullopt, true},
        {"a provider with its key", true, false, true, ImageProvider::openAI, ImageProvider::openAI,
         false},
        {"a mix keeps its provider", true, true, true, ImageProvider::openAI, std::nullopt, true},
        {"outside the creation screen", false, false, true, ImageProvider::local, std::nullopt,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences& prefs = studio->state.preferences;
        prefs.selectedProvider = ImageProvider::google;
        prefs.hasGoogleKey = true;
        prefs.hasKey = c.openAIKeyStored;
        // Going home and opening a new draft has to clear the choice of the round before: the
        // third row expects none right after the second chose the local server.
        studio->show(Route::Case::home);
        openDraft(*studio, guide);
        studio->artInput.examples = {extra};
        if (c.mix)
            studio->artInput.mixPool = QList<QString>{guide.id, extra.id};
        if (!c.onCreationScreen)
            studio->show(Route::Case::references);
        studio->problem = QStringLiteral("alt");

        studio->changeDraftProvider(c.chosen);
        EXPECT_EQ(studio->oneTimeProvider, c.provider);
        EXPECT_EQ(studio->artInput.examples.size(), c.keepsExamples ? 1 : 0);
        EXPECT_EQ(studio->problem.isEmpty(), c.provider.has_value());
    }
}

// For a mix the selected provider stays as it is, and a notice asks for Google if another one is
// selected. For a plain draft its own provider moves into the preferences, and the one-time choice
// ends.
TEST_F(ProvidersTest, ProviderSetupLeadsToTheSettingsWithTheDraftKept) {
    const struct {
        const char* name;
        std::optional<ImageProvider> selected;
        bool mix;
        std::optional<ImageProvider> draftProvider;
        ImageProvider provider;
        QString notice;
    } cases[] = {
        {"a mix without Google", ImageProvider::openAI, true, std::nullopt, ImageProvider::openAI,
         QStringLiteral("Wähle Google und speichere deinen API-Schlüssel für den Mix.")},
        {"a mix with Google", ImageProvider::google, true, std::nullopt, ImageProvider::google,
         QString()},
        {"the draft's own provider becomes the profile's", std::nullopt, false,
         ImageProvider::google, ImageProvider::google, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        studio->state.preferences.selectedProvider = c.selected;
        studio->show(Route::Case::home);
        openDraft(*studio, guide);
        if (c.mix)
            studio->artInput.mixPool = QList<QString>{guide.id};
        studio->oneTimeProvider = c.draftProvider;

        studio->openProviderSetup();
        EXPECT_EQ(studio->route(), Route(Route::Case::settings));
        EXPECT_TRUE(studio->planned.has_value()) << "the draft is lost";
        EXPECT_EQ(studio->state.preferences.provider(), c.provider);
        EXPECT_EQ(studio->message, c.notice);
        if (!c.mix) {
            EXPECT_EQ(studio->oneTimeProvider, std::nullopt);
        }
    }
}

// The flag in the preferences decides whether the keyring is asked at all: without hasGoogleKey
// there is no read.
TEST_F(ProvidersTest, GrantingAccessReadsTheKeyOnceWithThePromptAllowed) {
    runTask(studio->authorizeKey(ImageProvider::google));
    EXPECT_EQ(keys->reads(), 0) << "no Google key is recorded";

    studio->state.preferences.hasGoogleKey = true;
    keys->keys[ImageProvider::google] = googleKey;
    // With the keyring locked, the read that may prompt has to come first; a silent attempt before
    // it would show in silentGets.
    keys->locked = true;
    runTask(studio->authorizeKey(ImageProvider::google));
    EXPECT_EQ(keys->gets, 1);
    EXPECT_EQ(keys->silentGets, 0);
    EXPECT_EQ(studio->keySession->active()->key, googleKey);
    EXPECT_EQ(studio->message,
              QStringLiteral("Zugriff auf Google freigegeben. Kein Auftrag gesendet."));
    EXPECT_TRUE(transport->requests.isEmpty());

    // The flag still records a key, but the keyring is empty. A second grant has to read again
    // instead of relying on the cache, drop the cached key and report it as missing.
    keys->keys.clear();
    runTask(studio->authorizeKey(ImageProvider::google));
    EXPECT_FALSE(studio->keySession->active().has_value()) << "the old key stayed cached";
    ASSERT_TRUE(studio->serviceIssue.has_value());
    EXPECT_EQ(studio->serviceIssue->reason, ServiceIssue::Reason::missing);
    EXPECT_EQ(studio->serviceIssue->step, ServiceIssue::Step::key);
}

// Outer white space is trimmed, then the form is checked for the selected provider; with none
// selected, the key counts as one for OpenAI. A space inside survives the trimming and fails the
// check, as does a key of the other provider.
TEST_F(ProvidersTest, AKeyIsStoredTrimmedOnlyWhenItPassesTheCheck) {
    const QString refusedOpenAI =
        QStringLiteral("Bitte gib einen gültigen OpenAI-API-Schlüssel ein.");
    const struct {
        const char* name;
        std::optional<ImageProvider> selected;
        QString typed;
        bool stored;
        QString text;
    } cases[] = {
        {"spaces and a line break around it", std::nullopt,
         QStringLiteral("  ") + openAIKey + QStringLiteral(" \n"), true,
         QStringLiteral("OpenAI-Schlüssel im Schlüsselbund gespeichert.")},
        {"a Google key", ImageProvider::google, googleKey, true,
         QStringLiteral("Google-Schlüssel im Schlüsselbund gespeichert.")},
        {"a space inside", ImageProvider::openAI, QStringLiteral("sk-test 4f1c9a2b7e5d8c3a"), false,
         refusedOpenAI},
        {"an OpenAI key for Google", ImageProvider::google, openAIKey, false,
         QStringLiteral("Bitte gib einen gültigen Google-API-Schlüssel ein.")},
        {"the local server takes none", ImageProvider::local, openAIKey, false,
         QStringLiteral("Bitte gib einen gültigen Stable Diffusion-API-Schlüssel ein.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keys->keys.clear();
        Preferences& prefs = studio->state.preferences;
        prefs.selectedProvider = c.selected;
        prefs.hasKey = false;
        prefs.hasGoogleKey = std::nullopt;
        // Waits for two different models: one stored key must end both, whichever provider it is
        // for, while a refused key must not empty the list.
        studio->delayedUntil.insert(QStringLiteral("gpt-image-2.6-sunburst"), clock->now());
        studio->delayedUntil.insert(QStringLiteral("gemini-nano-banana-3"), clock->now());

        EXPECT_EQ(runTask(studio->secret(c.typed)), c.stored);
        EXPECT_EQ(c.stored ? studio->message : studio->problem, c.text);
        EXPECT_EQ(keys->keys.size(), c.stored ? 1u : 0u);
        EXPECT_EQ(studio->delayedUntil.isEmpty(), c.stored) << "every wait ends with a new key";
        // prefs refers to the live state, so this sees what secret() wrote. The local server is
        // ready without a key, which is why its refused row still expects true.
        EXPECT_EQ(prefs.ready(), c.stored || c.selected == ImageProvider::local);
        if (c.stored) {
            EXPECT_TRUE(files().read().preferences.ready()) << "the flag was not saved";
            EXPECT_EQ(keys->keys.begin()->second, c.typed.trimmed());
        }
    }
}

// The steps share one studio, so each obstacle is removed before the next is set up. A keyring
// failure must leave hasKey off, or the studio would count on a key that was never stored.
TEST_F(ProvidersTest, NoKeyIsStoredWhileBusyReadOnlyOrRefusedByTheKeyring) {
    studio->state.preferences.selectedProvider = ImageProvider::openAI;
    studio->busy = QStringLiteral("Bild wird analysiert …");
    EXPECT_FALSE(runTask(studio->secret(openAIKey)));
    EXPECT_EQ(studio->problem,
              QStringLiteral("Bitte gib einen gültigen OpenAI-API-Schlüssel ein."));
    studio->busy.clear();

    keys->writeFailure = std::make_exception_ptr(
        NoteError(QStringLiteral("Speichern im Schlüsselbund fehlgeschlagen (2).")));
    EXPECT_FALSE(runTask(studio->secret(openAIKey)));
    EXPECT_EQ(studio->problem, QStringLiteral("Speichern im Schlüsselbund fehlgeschlagen (2)."));
    EXPECT_FALSE(studio->state.preferences.hasKey);
    keys->writeFailure = nullptr;

    blockStore();
    EXPECT_FALSE(runTask(studio->secret(openAIKey)));
    EXPECT_TRUE(studio->problem.startsWith(QStringLiteral("Speichern fehlgeschlagen. ")));
    EXPECT_TRUE(studio->message.isEmpty());

    ASSERT_TRUE(QDir(storePath()).removeRecursively());
    writeBytes("{kaputt");
    auto broken = open();
    ASSERT_TRUE(broken->readOnly());
    // Emptied because the failed save before may have left a key here; anything found afterwards
    // would come from the read-only studio.
    keys->keys.clear();
    EXPECT_FALSE(runTask(broken->secret(openAIKey)));
    EXPECT_TRUE(keys->keys.empty());
}

// The modes generated and mix end with the key, while originals goes on without one.
TEST_F(ProvidersTest, RemovingAKeyEndsAnAIChangeButNotACollectionChange) {
    const struct {
        Rotation mode;
        bool stillDaily;
    } cases[] = {{Rotation::generated, false}, {Rotation::mix, false}, {Rotation::originals, true}};
    for (const auto& c : cases) {
        // Sets the key flag and daily again, which the round before may have switched off.
        runDaily(c.mode);
        studio->state.preferences.autoAnalysis = ImageProvider::openAI;
        cacheKey(ImageProvider::openAI);
        openDraft(*studio, guide);
        studio->oneTimeProvider = ImageProvider::openAI;

        runTask(studio->removeSecret());
        EXPECT_TRUE(keys->keys.empty());
        EXPECT_FALSE(studio->keySession->active().has_value());
        const Preferences saved = files().read().preferences;
        EXPECT_FALSE(saved.hasKey);
        EXPECT_EQ(saved.autoAnalysis, std::nullopt);
        EXPECT_EQ(saved.daily, c.stillDaily);
        EXPECT_EQ(studio->oneTimeProvider, std::nullopt);
        EXPECT_EQ(studio->message, QStringLiteral("OpenAI-Schlüssel entfernt."));
    }
}

TEST_F(ProvidersTest, ARemovalThatCannotBeSavedLeavesTheFailureOnScreen) {
    studio->state.preferences.selectedProvider = ImageProvider::google;
    studio->state.preferences.hasGoogleKey = true;
    keys->keys[ImageProvider::google] = googleKey;
    // Has to come after the flag is set, as it saves the state once more before it blocks the
    // path.
    blockStore();

    runTask(studio->removeSecret());
    EXPECT_TRUE(keys->keys.empty()) << "the keyring item stays";
    EXPECT_TRUE(studio->problem.startsWith(QStringLiteral("Speichern fehlgeschlagen. ")))
        << studio->problem.toStdString();
    EXPECT_TRUE(studio->message.isEmpty()) << "a success notice hides the failure";
}

TEST_F(ProvidersTest, AKeyringThatRefusesTheRemovalChangesNothing) {
    studio->state.preferences.selectedProvider = ImageProvider::openAI;
    studio->state.preferences.hasKey = true;
    keys->keys[ImageProvider::openAI] = openAIKey;
    keys->writeFailure = std::make_exception_ptr(
        NoteError(QStringLiteral("Der Schlüssel liess sich nicht entfernen.")));
    runTask(studio->removeSecret());
    EXPECT_TRUE(studio->state.preferences.hasKey);
    EXPECT_EQ(studio->problem, QStringLiteral("Der Schlüssel liess sich nicht entfernen."));

    keys->writeFailure = nullptr;
    studio->state.preferences.selectedProvider = ImageProvider::local;
    runTask(studio->removeSecret());
    // The refused attempt above is the one counted; for the local server the keyring must not be
    // asked at all.
    EXPECT_EQ(keys->removes, 1) << "the local server has no key to remove";
}
