#pragma once

#include "image_provider.h"

#include <QString>
#include <optional>
#include <set>

// A set of texts: sorted, so that a written store is the same bytes for the same set.
using TextSet = std::set<QString>;

enum class Rotation { originals, generated, mix };
enum class Definition { small, standard, large };

template <> struct StoredValues<Rotation> {
    static constexpr std::array table{
        std::pair{Rotation::originals, "Sammlung"},
        std::pair{Rotation::generated, "Neue KI-Bilder"},
        std::pair{Rotation::mix, "Abwechselnd"},
    };
};

template <> struct StoredValues<Definition> {
    static constexpr std::array table{
        std::pair{Definition::small, "Kompakt"},
        std::pair{Definition::standard, "Standard"},
        std::pair{Definition::large, "Hoch"},
    };
};

// Every user setting and the run state of the daily change. Member initialisers are the
// defaults of a new store; fresh() is the start of a profile that begins empty.
struct Preferences {
    bool daily = false;
    qint64 minute = 420;
    Rotation mode = Rotation::originals;
    bool instant = true;
    bool screens = true;
    Definition definition = Definition::large;
    bool highQuality = true;
    bool hasKey = false;
    std::optional<bool> hasGoogleKey;
    std::optional<ImageProvider> selectedProvider;
    QString model = QStringLiteral("gpt-image-2.6-sunburst");
    std::optional<QString> lastRun;
    std::optional<QString> resumeDay;
    std::optional<bool> showEmptyAlbums;
    std::optional<TextSet> sourceIDs;
    std::optional<bool> allowDailyArtwork;
    std::optional<TextSet> categories;
    std::optional<bool> collectionPlayback;
    std::optional<bool> darkAppearance;
    std::optional<TextSet> categoriesBeforeMonth;
    std::optional<QString> untilMonth;
    std::optional<qint64> monthlyCap;
    std::optional<bool> batchEnabled;
    std::optional<bool> googleFlash;
    std::optional<GoogleImageModel> googleChoice;
    std::optional<ImageProvider> autoAnalysis;
    bool nextIsAI = true;

    static Preferences fresh();

    ImageProvider provider() const;
    void setProvider(ImageProvider value);
    GoogleImageModel googleModel() const;
    void setGoogleModel(GoogleImageModel value);
    bool usesBanana3() const;
    QString activeModel() const;
    QString engineTitle() const;
    bool ready() const;
    bool ready(ImageProvider service) const;
    bool shouldCreate() const;
    bool batch() const;
    bool canChooseForDraft(ImageProvider service) const;
    QString dimensions(double ratio) const;

    bool operator==(const Preferences&) const = default;
};

inline constexpr char localModelID[] = "draw-things-local";

// The OpenAI image size for a screen ratio (width / height).
QString size(Definition definition, double ratio);

namespace GeminiImages {
QString aspect(double ratio);
}

namespace LocalImages {
QString size(double ratio);
}

// The Google model migration applied to freshly read preferences; `batchModel` is the model of
// a pending batch order, if any.
void migrateGoogleChoice(Preferences& prefs, const std::optional<QString>& batchModel);

// Display name of a model id, or none for an unknown one.
std::optional<QString> modelDisplayName(const std::optional<QString>& modelID);
