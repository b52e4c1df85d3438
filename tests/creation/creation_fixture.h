#pragma once

#include "controller/studio_fixture.h"
#include "support/fake_http_server.h"
#include "support/loopback.h"
#include "support/picture_fixtures.h"
#include "support/run_task.h"

#include <QFile>
#include <exception>

namespace CreationFixture {

inline const QString openAIKey = QStringLiteral("sk-test-4f1c9a2b7e5d8c3a");
inline const QString googleKey = QStringLiteral("AIzaTest-93b1e7c04d5a6f28");

inline QString keyFor(ImageProvider provider) {
    return provider == ImageProvider::google ? googleKey : openAIKey;
}

// The picture a fake service sends back.
inline QByteArray madePicture() {
    static const QByteArray png = PictureFixtures::encoded(
        PictureFixtures::bands(64, 40, {Qt::darkGreen, Qt::white}), "png");
    return png;
}

inline QByteArray openAIUsage() {
    return R"("usage":{"output_tokens":4160,"input_tokens":500,"input_tokens_details":{"text_tokens":100}})";
}
inline QByteArray googleUsage() {
    return R"("usageMetadata":{"promptTokenCount":1000,"candidatesTokenCount":1300})";
}

// A successful generation reply of each service, with or without the usage figures.
inline QByteArray imageReply(ImageProvider provider, bool withUsage = true) {
    const QByteArray data = madePicture().toBase64();
    switch (provider) {
    case ImageProvider::google:
        return R"({"candidates":[{"content":{"parts":[{"inlineData":{"mimeType":"image/png","data":")" +
               data + R"("}}]}}])" + (withUsage ? "," + googleUsage() : QByteArray()) + "}";
    case ImageProvider::local:
        return R"({"images":[")" + data + R"("]})";
    case ImageProvider::openAI:
        break;
    }
    return R"({"data":[{"b64_json":")" + data + R"("}])" +
           (withUsage ? "," + openAIUsage() : QByteArray()) + "}";
}

// Whatever a coroutine throws; null when it finishes.
template <typename T> std::exception_ptr thrownBy(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

// The ledger as compared in tests: everything but the random ids.
struct Booking {
    QString month;
    qint64 amount;
    QString model;
    bool estimated;
    bool operator==(const Booking&) const = default;
};

inline QList<Booking> bookings(const std::optional<QList<CostEntry>>& ledger) {
    QList<Booking> out;
    for (const CostEntry& entry : ledger.value_or(QList<CostEntry>()))
        out.append({entry.month, entry.amount, entry.model, entry.estimated});
    return out;
}

inline void PrintTo(const Booking& b, std::ostream* os) {
    *os << b.month.toStdString() << " " << b.amount << " " << b.model.toStdString()
        << (b.estimated ? " estimated" : " settled");
}

// The ids of pictures, in their order.
inline QList<QString> idsOf(const QList<Picture>& pictures) {
    QList<QString> ids;
    for (const Picture& p : pictures)
        ids.append(p.id);
    return ids;
}

// Picture ids written as plain literals.
inline QList<QString> ids(std::initializer_list<const char*> list) {
    QList<QString> out;
    for (const char* id : list)
        out.append(QString::fromLatin1(id));
    return out;
}

// A picture of the collection with a real file in the profile's pictures folder.
inline Picture storedPicture(const Files& files, const QString& id,
                             const QString& group = QStringLiteral("Berge")) {
    files.prepare();
    QFile file(files.picturesFolder() + QLatin1Char('/') + id + QStringLiteral(".jpg"));
    if (file.open(QIODevice::WriteOnly))
        file.write(PictureFixtures::encoded(
            PictureFixtures::bands(48, 32, {Qt::darkBlue, Qt::yellow}), "jpeg"));
    Picture made = picture(id, group);
    made.title = QStringLiteral("Bild ") + id;
    return made;
}

// The plan of a variation of a stored picture, as the creation screen holds it.
inline Direction planFor(const Picture& guide, const QString& name = QStringLiteral("Gipfel")) {
    Direction plan;
    plan.id = guide.styleKey();
    plan.group = guide.group;
    plan.name = name;
    plan.reference = guide.id;
    return plan;
}

// Opens the creation screen with a draft made from `guide`.
inline void openDraft(Studio& studio, const Picture& guide) {
    studio.planned = planFor(guide);
    studio.artInput = ArtInput();
    studio.artInput.guide = PictureGuide::saved(guide);
    studio.artInput.group = guide.group;
    studio.show(Route::Case::render);
}

} // namespace CreationFixture

// A profile whose paid requests go through the application's sender to a fake service on
// 127.0.0.1; every other way out is a fake.
class CreationTest : public StudioTest {
protected:
    // The controller of a profile in `folder` whose requests go through `network`.
    std::unique_ptr<Studio> openWith(const QString& folder,
                                    const std::shared_ptr<LoopbackTransport>& sender) {
        Platform bundle = platform();
        bundle.transport = sender;
        auto studio = std::make_unique<Studio>(makeFiles(folder), bundle);
        studio->mockAspect = 1.6;
        return studio;
    }

    FakeHttpServer server;
    std::shared_ptr<LoopbackTransport> network =
        std::make_shared<LoopbackTransport>(server.port());
};

// An opened profile with one stored picture whose creations come from the image hook.
class GeneratingTest : public OpenedStudioTest {
protected:
    void SetUp() override {
        OpenedStudioTest::SetUp();
        studio->mockAspect = 1.6;
        studio->mockGenerate = [this](const Direction& direction) -> QCoro::Task<QByteArray> {
            asked.append(direction);
            if (failure)
                std::rethrow_exception(failure);
            co_return CreationFixture::madePicture();
        };
        guide = CreationFixture::storedPicture(studio->files, QStringLiteral("guide"));
        studio->state.pictures = {guide};
    }

    Picture guide;
    // Every plan the hook was asked to make.
    QList<Direction> asked;
    // Thrown by the hook instead of making a picture.
    std::exception_ptr failure;
};
