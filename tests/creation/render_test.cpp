/*
 * Runs a creation from end to end for each provider and checks the result in memory, on disk and
 * in the request that went out. renderNow sends through a LoopbackTransport to a FakeHttpServer,
 * whose reply has to be queued with play before the request. One test covers success and the other
 * a refusal, each with a separate folder per provider. The local provider takes no key and books
 * no charge, so it skips those checks.
 */
#include "creation_fixture.h"

#include "services/pricing.h"

#include <QDir>

using namespace CreationFixture;

namespace {

using Reply = FakeHttpServer::Reply;

const ImageProvider providers[] = {ImageProvider::openAI, ImageProvider::google,
                                   ImageProvider::local};

// The braces turn the usage fragment into a complete JSON object, which the pricing code can read
// on its own.
QByteArray usageOf(ImageProvider provider) {
    return "{" + (provider == ImageProvider::google ? googleUsage() : openAIUsage()) + "}";
}

// The key went out in exactly one header of the one request, and nowhere else in it.
void expectKeyOnlyInItsHeader(const FakeHttpServer::Request& request, const QString& key) {
    const QByteArray bytes = key.toLatin1();
    int carrying = 0;
    // Counts headers, not occurrences: a header that holds the key in both name and value still
    // counts once.
    for (const auto& [name, value] : request.headers)
        carrying += value.contains(bytes) || name.contains(bytes) ? 1 : 0;
    EXPECT_EQ(carrying, 1) << "headers carrying the key";
    EXPECT_FALSE(request.target.contains(bytes)) << "the key is in the address";
    EXPECT_FALSE(request.body.contains(bytes)) << "the key is in the body";
}

// The store is passed as raw bytes, so the key would be found in any field that held it unencoded.
void expectKeyNotShown(const Studio& studio, const QByteArray& store, const QString& key) {
    EXPECT_FALSE(store.contains(key.toLatin1())) << "the key is in the store file";
    for (const QString& text : {studio.problem, studio.message, studio.busy, studio.errorText()})
        EXPECT_FALSE(text.contains(key)) << "the key is shown: " << text.toStdString();
}

} // namespace

// One creation on demand per service, from the key typed in the settings to the stored
// picture, through the application's sender to a fake service.
TEST_F(CreationTest, ACreationOnDemandStoresThePictureAndSettlesItsCharge) {
    for (const ImageProvider provider : providers) {
        SCOPED_TRACE(name(provider).toStdString());
        // With a folder of its own, one provider's pictures and charges cannot enter the
        // expectations for the next.
        const QString folder = temp.filePath(name(provider));
        FakeHttpServer service;
        service.play(Reply::with(200, imageReply(provider)));
        auto studio = openWith(folder, std::make_shared<LoopbackTransport>(service.port()));
        studio->state.preferences.selectedProvider = provider;
        const QString key = keyFor(provider);
        if (provider != ImageProvider::local) {
            // The key is entered between blanks and a line break, which must not keep it from
            // being accepted.
            const bool stored =
                runTask(studio->secret(QStringLiteral("  ") + key + QStringLiteral("\n")));
            ASSERT_TRUE(stored) << studio->problem.toStdString();
        }
        const Picture guide = storedPicture(studio->files, QStringLiteral("guide"));
        studio->state.pictures = {guide};
        ASSERT_TRUE(studio->save());
        openDraft(*studio, guide);

        runTask(studio->renderNow());

        // Two means the guide and the new picture. The test stops here otherwise, since the checks
        // below take the first one to be the new one.
        ASSERT_EQ(studio->state.pictures.size(), 2) << studio->problem.toStdString();
        const Picture made = studio->state.pictures.first();
        EXPECT_EQ(made.type, Picture::Origin::created);
        EXPECT_EQ(made.title, QStringLiteral("Gipfel"));
        EXPECT_EQ(made.group, QStringLiteral("Berge"));
        EXPECT_EQ(made.styleID, guide.styleKey());
        EXPECT_EQ(made.generatedWith, studio->state.preferences.activeModel());
        QFile file(studio->files.picturesFolder() + QLatin1Char('/') + made.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The bytes from the service are stored unchanged, without being encoded again.
        EXPECT_EQ(file.readAll(), madePicture());
        EXPECT_EQ(studio->state.current, made.id);
        // Read back from disk, so a picture that was added only in memory would fail here.
        const CollectionState saved = studio->files.read();
        EXPECT_EQ(saved.pictures.first(), made);
        EXPECT_EQ(saved.current, made.id);

        if (provider == ImageProvider::local) {
            EXPECT_TRUE(bookings(saved.charges).isEmpty());
        } else {
            // The expected amount is calculated from the usage helper instead of being written
            // out, so a change of prices does not break the test. The result is dereferenced
            // unchecked, so the model in use must have a price.
            const qint64 measured = *Pricing::usage(usageOf(provider), provider, false, false,
                                                    studio->state.preferences.googleModel());
            EXPECT_EQ(bookings(saved.charges), QList<Booking>({{QStringLiteral("2026-03"), measured,
                                                                *made.generatedWith, false}}));
        }
        EXPECT_EQ(studio->message, QStringLiteral("Deine Vorschau ist bereit."));
        EXPECT_TRUE(studio->problem.isEmpty());
        EXPECT_TRUE(studio->busy.isEmpty());
        EXPECT_EQ(studio->route(), Route(Route::Case::home));
        EXPECT_FALSE(studio->planned.has_value()) << "the draft is gone";
        EXPECT_EQ(studio->artInput.guide, std::nullopt);
        // Becoming the current picture in the collection does not by itself put it on the desktop.
        EXPECT_TRUE(desktop->set.isEmpty()) << "the wallpaper changed";

        // Fatal, because the header check below takes the first request. A repeated request would
        // fail here too.
        ASSERT_EQ(service.requests().size(), 1);
        if (provider != ImageProvider::local) {
            expectKeyOnlyInItsHeader(service.requests().first(), key);
            QFile store(studio->files.storeFile());
            ASSERT_TRUE(store.open(QIODevice::ReadOnly));
            expectKeyNotShown(*studio, store.readAll(), key);
        }
    }
}

// A failed creation brings the draft back as it was and shows why; a service that echoes the
// key in its refusal never gets it onto the screen.
TEST_F(CreationTest, AFailedCreationOnDemandBringsTheDraftBack) {
    for (const ImageProvider provider : providers) {
        SCOPED_TRACE(name(provider).toStdString());
        const QString folder = temp.filePath(name(provider));
        const QString key = keyFor(provider);
        // The local service fails with plain text. The others answer 401 with a JSON error whose
        // message quotes the key, so showing the service's own words would reveal it.
        FakeHttpServer service;
        if (provider == ImageProvider::local)
            service.play(Reply::with(500, "model missing"));
        else
            service.play(Reply::with(
                401,
                R"({"error":{"code":"invalid_api_key","message":"Incorrect API key provided: )" +
                    key.toLatin1() + R"("}})"));
        auto studio = openWith(folder, std::make_shared<LoopbackTransport>(service.port()));
        studio->state.preferences.selectedProvider = provider;
        if (provider != ImageProvider::local) {
            ASSERT_TRUE(runTask(studio->secret(key)));
        }
        const Picture guide = storedPicture(studio->files, QStringLiteral("guide"));
        studio->state.pictures = {guide};
        ASSERT_TRUE(studio->save());
        openDraft(*studio, guide);
        // These values are set after the draft is opened, so a draft merely built again from the
        // guide would not match.
        studio->artInput.mode = Rendition::free;
        studio->artInput.freeSubject = QStringLiteral("Ein Leuchtturm im Nebel");
        // Both halves of the draft are copied before renderNow, which clears them when it succeeds
        // and has to restore them when it fails.
        const Direction plan = *studio->planned;
        const ArtInput draft = studio->artInput;

        runTask(studio->renderNow());

        EXPECT_EQ(studio->route(), Route(Route::Case::render));
        // Only home may lie below the draft; coming back must not stack a second creation screen.
        EXPECT_EQ(studio->path(), QList<Route>{Route(Route::Case::home)});
        EXPECT_EQ(studio->planned, plan);
        EXPECT_TRUE(studio->artInput == draft) << "the draft changed";
        EXPECT_EQ(studio->oneTimeProvider, provider);
        EXPECT_EQ(studio->state.pictures, QList<Picture>{guide});
        // The guide's file is the only one left, so the failed attempt leaves no partial picture
        // behind.
        EXPECT_EQ(QDir(studio->files.picturesFolder()).entryList(QDir::Files),
                  QStringList{QStringLiteral("guide.jpg")});
        EXPECT_TRUE(studio->busy.isEmpty());
        if (provider == ImageProvider::local) {
            EXPECT_EQ(studio->problem,
                      QStringLiteral("Stable Diffusion hat kein Bild geliefert. Prüfe das lokale "
                                     "Modell und den HTTP-Server."));
            EXPECT_TRUE(bookings(studio->state.charges).isEmpty());
        } else {
            // A 401 has to become the same typed issue for OpenAI and Google, whatever text came
            // with it.
            const ServiceIssue refused(provider, ServiceIssue::Step::generation,
                                       ServiceIssue::Reason::invalid);
            EXPECT_EQ(studio->serviceIssue, refused);
            EXPECT_EQ(studio->problem, refused.errorDescription());
            // The refused request still leaves one entry, settled at 0, under the model that was
            // asked.
            EXPECT_EQ(bookings(studio->state.charges),
                      QList<Booking>({{QStringLiteral("2026-03"), 0,
                                       studio->state.preferences.activeModel(), false}}));
            EXPECT_FALSE(studio->keySession->active().has_value()) << "a refused key stays cached";
            QFile store(studio->files.storeFile());
            ASSERT_TRUE(store.open(QIODevice::ReadOnly));
            // The message on screen comes from the typed issue, so the key quoted in the reply
            // must appear neither there nor in the store.
            expectKeyNotShown(*studio, store.readAll(), key);
        }
    }
}
