/*
 * Turns the stored settings into decisions: which image service and model is active, whether it
 * can be used, and what picture size fits a screen ratio. Provider and Google model are optional
 * fields, so provider() and googleModel() supply the fallbacks, and activeModel(), engineTitle()
 * and dimensions() go through them. googleChoice and googleFlash describe the same choice and are
 * written together. migrateGoogleChoice() fills in a missing Google choice from the pending batch
 * or the older flag.
 */
#include "preferences.h"

#include <algorithm>
#include <cmath>

Preferences Preferences::fresh() {
    Preferences p;
    p.definition = Definition::standard;
    p.selectedProvider = ImageProvider::google;
    p.collectionPlayback = true;
    p.googleFlash = false;
    p.googleChoice = GoogleImageModel::three;
    return p;
}

ImageProvider Preferences::provider() const {
    return selectedProvider.value_or(ImageProvider::openAI);
}

void Preferences::setProvider(ImageProvider value) {
    selectedProvider = value;
}

// googleChoice wins because the flag cannot tell pro from three: setGoogleModel() stores false for
// both. Without a choice, an unset flag means three, true means two and false means pro.
GoogleImageModel Preferences::googleModel() const {
    if (googleChoice)
        return *googleChoice;
    if (!googleFlash)
        return GoogleImageModel::three;
    return *googleFlash ? GoogleImageModel::two : GoogleImageModel::pro;
}

void Preferences::setGoogleModel(GoogleImageModel value) {
    googleChoice = value;
    googleFlash = value == GoogleImageModel::two;
}

bool Preferences::usesBanana3() const {
    return selectedProvider == ImageProvider::google && googleModel() == GoogleImageModel::three;
}

QString Preferences::activeModel() const {
    switch (provider()) {
    case ImageProvider::google:
        return storedValue(googleModel());
    case ImageProvider::local:
        return QString::fromLatin1(localModelID);
    case ImageProvider::openAI:
        break;
    }
    return model;
}

QString Preferences::engineTitle() const {
    switch (provider()) {
    case ImageProvider::openAI:
        return QStringLiteral("OpenAI");
    case ImageProvider::local:
        return QStringLiteral("Lokal");
    case ImageProvider::google:
        break;
    }
    return title(googleModel());
}

bool Preferences::ready() const {
    return ready(provider());
}

bool Preferences::ready(ImageProvider service) const {
    switch (service) {
    case ImageProvider::openAI:
        return hasKey;
    case ImageProvider::google:
        // An unset hasGoogleKey compares unequal to true, so it counts as no key.
        return hasGoogleKey == true;
    case ImageProvider::local:
        return true;
    }
    return false;
}

bool Preferences::shouldCreate() const {
    switch (mode) {
    case Rotation::generated:
        return true;
    case Rotation::mix:
        return nextIsAI;
    case Rotation::originals:
        return false;
    }
    return false;
}

bool Preferences::batch() const {
    return selectedProvider == ImageProvider::google && batchEnabled == true &&
           mode == Rotation::generated;
}

bool Preferences::canChooseForDraft(ImageProvider service) const {
    if (service == ImageProvider::local || ready(service) || service == provider())
        return true;
    // Reached only for a remote service that lacks its key and is not the current one. It stays
    // closed if local is selected or some key is stored; with no key at all it is open while the
    // daily change is off.
    if (selectedProvider == ImageProvider::local || hasKey || hasGoogleKey == true)
        return false;
    return !daily;
}

QString Preferences::dimensions(double ratio) const {
    switch (provider()) {
    case ImageProvider::google: {
        const char* edge = definition == Definition::small      ? "1K"
                           : definition == Definition::standard ? "2K"
                                                                : "4K";
        return QString::fromLatin1(edge) + QStringLiteral(" · ") + GeminiImages::aspect(ratio);
    }
    case ImageProvider::local:
        return LocalImages::size(ratio);
    case ImageProvider::openAI:
        break;
    }
    return size(definition, ratio);
}

QString size(Definition definition, double ratio) {
    const double r = std::isfinite(ratio) ? std::clamp(ratio, 1.0 / 3.0, 3.0) : 1.6;
    double edge = definition == Definition::small      ? 1536
                  : definition == Definition::standard ? 2048
                                                       : 3840;
    // The edge limits the longer side, but c below is the width. For portrait it is scaled down
    // first: small at 0.5 gives a width of 768 and a height of 1536.
    if (r < 1)
        edge *= r;
    // The square root caps the area at 8294400 pixels: large at ratio 1 gives 2880x2880 instead of
    // 3840x3840. Both sides are then rounded down to multiples of 16.
    const double c = std::min(std::sqrt(r * 8294400.0), edge);
    const auto w = static_cast<qint64>(std::floor(c / 16)) * 16;
    const auto h = static_cast<qint64>(std::floor(c / r / 16)) * 16;
    // Rounding down can push the shape past 3:1, so the longer side is cut back. Standard at ratio
    // 3 gives 2048 and 672, which becomes 2016x672.
    const qint64 width = std::min(w, 3 * h);
    const qint64 height = std::min(3 * width, h);
    return QString::number(width) + QLatin1Char('x') + QString::number(height);
}

QString GeminiImages::aspect(double ratio) {
    struct Format {
        const char* text;
        double value;
    };
    static constexpr Format formats[] = {
        {"9:16", 0.5625},     {"2:3", 2.0 / 3.0},  {"3:4", 0.75},      {"4:5", 0.8},
        {"1:1", 1.0},         {"5:4", 1.25},       {"4:3", 4.0 / 3.0}, {"3:2", 1.5},
        {"16:9", 16.0 / 9.0}, {"21:9", 7.0 / 3.0},
    };
    const double r = std::isfinite(ratio) && ratio > 0 ? ratio : 1.6;
    const Format* best = nullptr;
    double bestDistance = 0;
    for (const Format& f : formats) {
        // The logarithm measures relative difference, so too wide and too narrow by the same
        // factor count alike. A ratio of 1.6 is nearer to 3:2 (0.065) than to 16:9 (0.105).
        const double distance = std::abs(std::log(f.value / r));
        if (!best || distance < bestDistance) {
            best = &f;
            bestDistance = distance;
        }
    }
    return QString::fromLatin1(best->text);
}

QString LocalImages::size(double ratio) {
    // Keeps the ratio within 0.5 to 2, with NaN treated as 2. The longer side then ends at 1024
    // and the shorter is a multiple of 64: 1.6 gives 26 and 10, so 1024x640.
    const double r = std::isnan(ratio) || ratio >= 2 ? 2.0 : std::max(ratio, 0.5);
    const auto a = static_cast<qint64>(std::round(16 * r));
    const auto b = static_cast<qint64>(std::round(16 / r));
    return QString::number(std::min<qint64>(64 * a, 1024)) + QLatin1Char('x') +
           QString::number(std::min<qint64>(64 * b, 1024));
}

void migrateGoogleChoice(Preferences& prefs, const std::optional<QString>& batchModel) {
    if (prefs.googleChoice)
        return;
    if (batchModel) {
        if (const auto model = fromStoredValue<GoogleImageModel>(*batchModel)) {
            prefs.googleChoice = *model;
            prefs.googleFlash = *model == GoogleImageModel::two;
            return;
        }
    }
    // A running daily creation keeps the model its flag meant. An unset flag becomes pro here, not
    // the three that googleModel() would report.
    if (prefs.daily && prefs.selectedProvider == ImageProvider::google &&
        prefs.mode != Rotation::originals) {
        const bool flash = prefs.googleFlash == true;
        prefs.googleChoice = flash ? GoogleImageModel::two : GoogleImageModel::pro;
        prefs.googleFlash = flash;
        return;
    }
    // A flag that is set stays without a choice, since googleModel() can still derive the model
    // from it.
    if (!prefs.googleFlash) {
        prefs.googleFlash = false;
        prefs.googleChoice = GoogleImageModel::three;
    }
}

std::optional<QString> modelDisplayName(const std::optional<QString>& modelID) {
    if (!modelID)
        return std::nullopt;
    static const std::pair<const char*, const char*> names[] = {
        {"gemini-nano-banana-3", "Nano Banana 3"},
        {"gemini-3-pro-image", "Nano Banana Pro"},
        {"gemini-3.1-flash-image", "Nano Banana 2"},
        {"draw-things-local", "Draw Things"},
        {"gpt-image-2.6-sunburst", "GPT Image 2.6 Sunburst"},
        {"gpt-image-2", "GPT Image 2"},
    };
    for (const auto& [id, display] : names)
        if (*modelID == QLatin1String(id))
            return QString::fromUtf8(display);
    return std::nullopt;
}
