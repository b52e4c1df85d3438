/*
 * Tests how a picture becomes a line of label text. Topic::classify gets encoded bytes and a
 * classifier; a fake one with fixed labels takes the place of a model and records its calls, so
 * the tests can see the size of the decoded picture and whether the classifier was asked at all.
 * Unreadable bytes or a classifier without a model give an empty text with no call. One test
 * passes the text on to Topic::world.
 */
#include "model/image_classifier.h"
#include "model/topic.h"
#include "support/print_qt.h"
#include "support/picture_fixtures.h"

#include <gtest/gtest.h>

namespace {
// Hands out fixed labels and remembers the size of the picture it was shown.
class FixedClassifier final : public ImageClassifier {
public:
    explicit FixedClassifier(QList<ImageLabel> given) : labels(std::move(given)) {}
    QList<ImageLabel> classify(const QImage& image) const override {
        ++calls;
        seen = image.size();
        return labels;
    }
    bool hasModel() const override { return model; }

    QList<ImageLabel> labels;
    bool model = true;
    // Mutable because classify() is const and still has to record its call.
    mutable int calls = 0;
    mutable QSize seen;
};

QByteArray png(int width, int height) {
    return PictureFixtures::encoded(PictureFixtures::bands(width, height, {Qt::darkCyan}), "png");
}

ImageLabel label(const char* identifier, double confidence) {
    return ImageLabel{QString::fromUtf8(identifier), confidence};
}

TEST(TopicClassify, LabelsToText) {
    // All ten lie above 0.22. l10 shares the top confidence with l1 but comes tenth, so its
    // absence shows that position decides, not confidence.
    const QList<ImageLabel> ten{
        label("l1", 0.9), label("l2", 0.8), label("l3", 0.7), label("l4", 0.6), label("l5", 0.5),
        label("l6", 0.5), label("l7", 0.4), label("l8", 0.3), label("l9", 0.3), label("l10", 0.9),
    };
    const struct {
        const char* what;
        QList<ImageLabel> labels;
        const char* text;
    } cases[] = {
        {"no labels", {}, ""},
        {"underscores become blanks",
         {label("street_photo", 0.9), label("old_town_alley", 0.5)},
         "street photo old town alley"},
        {"exactly 0.22 is dropped", {label("sky", 0.22), label("tram", 0.2201)}, "tram"},
        {"order of the classifier kept", {label("b", 0.3), label("a", 0.9)}, "b a"},
        {"first nine of the qualifying", ten, "l1 l2 l3 l4 l5 l6 l7 l8 l9"},
        {"low labels do not count toward nine",
         [&] {
             // Were the low label counted, l9 would fall out of the result.
             QList<ImageLabel> labels{label("low", 0.1)};
             labels.append(ten);
             return labels;
         }(),
         "l1 l2 l3 l4 l5 l6 l7 l8 l9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FixedClassifier classifier(c.labels);
        EXPECT_EQ(Topic::classify(png(4, 3), classifier), QString::fromUtf8(c.text));
        EXPECT_EQ(classifier.calls, 1);
    }
}

TEST(TopicClassify, DecodesAtEdge512AndFindsAWorld) {
    const FixedClassifier classifier({label("street_photo", 0.9)});
    const QString labels = Topic::classify(png(1200, 600), classifier);
    // The longer edge goes from 1200 to 512, and 600 × 512 / 1200 is 256.
    EXPECT_EQ(classifier.seen, QSize(512, 256));
    const auto found = Topic::world(labels);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->category, QStringLiteral("Strassenfotografie"));
}

TEST(TopicClassify, UnreadableBytesGiveNoLabels) {
    const FixedClassifier classifier({label("street", 0.9)});
    // Forty bytes of a PNG hold its signature and header, 8 + 25 bytes, but not the pixels, so a
    // check of the header alone would not be enough.
    const QByteArray cases[] = {QByteArray(), QByteArray("not a picture"), png(8, 8).left(40)};
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(Topic::classify(bytes, classifier), QString());
    EXPECT_EQ(classifier.calls, 0);
}

TEST(TopicClassify, AClassifierWithoutAModelIsNeverAsked) {
    FixedClassifier classifier({label("street", 0.9)});
    classifier.model = false;
    EXPECT_EQ(Topic::classify(png(8, 8), classifier), QString());
    EXPECT_EQ(classifier.calls, 0);
}
} // namespace
