/*
 * Turns settings or reported token counts into a price in 1/10000 franc. Before a request, the
 * estimate is chosen by provider and computed from price tables or from the pixel count; after it,
 * the reply's token figures are multiplied by rates per million tokens. Both ways work in US
 * dollars and end in the same conversion, which rounds up. A reply without the needed figures
 * gives no value instead of zero, so that an unmeasured cost can be told from a free one. No state
 * is kept between calls.
 */
#include "pricing.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace Pricing {
namespace {
using json = nlohmann::json;

double googlePicturePrice(GoogleImageModel model, Definition definition) {
    static constexpr double three[] = {0.0336, 0.0504, 0.1134};
    static constexpr double pro[] = {0.134, 0.134, 0.24};
    static constexpr double two[] = {0.067, 0.101, 0.151};
    // The enumerator's value is the index into the tables, so each table needs one price per
    // definition, in the order of the enumeration. A new definition without a new column would
    // read past the end.
    const auto size = static_cast<std::size_t>(definition);
    switch (model) {
    case GoogleImageModel::three:
        return three[size];
    case GoogleImageModel::pro:
        return pro[size];
    case GoogleImageModel::two:
        return two[size];
    }
    return 0;
}

// For model three with two extra references at the first definition: 2 * 0.002 + 0.006 + 0.0336 =
// 0.0436 dollars, halved to 0.0218 in a batch, which makes 187 units. More than two extra
// references cost the same as two, and the other models ignore the count.
qint64 googleCost(const Preferences& prefs, bool batch, int extraReferences) {
    const GoogleImageModel model = prefs.googleModel();
    const double price = googlePicturePrice(model, prefs.definition);
    double usd = 0;
    if (model == GoogleImageModel::three)
        usd = std::clamp(extraReferences, 0, 2) * 0.002 + 0.006 + price;
    else
        usd = price + 0.003;
    if (batch)
        usd *= 0.5;
    return units(usd);
}

// A high-quality picture of 1536x1024 at ratio 1.5 has exactly 1572864 pixels, so the power is 1
// and the base 0.165; with the fixed 0.025 that is 0.19 dollars or 1628 units.
qint64 openAICost(const Preferences& prefs, double ratio) {
    // Starts at 1 because the sides are multiplied in; a piece that is no number leaves the
    // product unchanged.
    double pixels = 1;
    for (const QString& piece :
         size(prefs.definition, ratio).split(QLatin1Char('x'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = piece.toDouble(&ok);
        if (ok)
            pixels *= value;
    }
    // The logarithm needs a positive argument, so zero and negative ratios are raised to 0.001.
    const double r = ratio <= 0.001 ? 0.001 : ratio;
    // The logarithm treats upright and wide formats alike: ratios between about 0.77 and 1.30 take
    // the square formula, while 3:4 and 4:3 both fall outside.
    const double base = std::abs(std::log(r)) < 0.26 ? std::pow(pixels / 1048576.0, 0.51) * 0.211
                                                     : std::pow(pixels / 1572864.0, 0.535) * 0.165;
    double factor = 1;
    // The reduction applies to the picture alone; the 0.025 is added in full afterwards.
    if (!prefs.highQuality)
        factor = prefs.model == QLatin1String("gpt-image-2") ? 0.25 : 0.214;
    return units(base * factor + 0.025);
}

// No real reply counts more tokens; within it, every sum and price below stays representable.
constexpr qint64 tokenBound = 9'000'000'000'000'000;

// Fractions and negative values pass here, unlike fractions in integer(); callers limit negative
// values where they matter.
std::optional<double> number(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    const double value = found->get<double>();
    if (!std::isfinite(value) || std::abs(value) > double(tokenBound))
        return std::nullopt;
    return value;
}

// A whole number as the reply writes it; a fraction, another type or a count beyond any real
// reply is none.
std::optional<qint64> integer(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number())
        return std::nullopt;
    // The unsigned test must come first: is_number_integer() is also true for unsigned values, and
    // reading a huge one as signed would turn it negative before the bound is checked.
    if (found->is_number_unsigned()) {
        const auto value = found->get<quint64>();
        return value <= quint64(tokenBound) ? std::optional<qint64>(qint64(value)) : std::nullopt;
    }
    if (found->is_number_integer()) {
        const auto value = found->get<qint64>();
        return value >= -tokenBound && value <= tokenBound ? std::optional(value) : std::nullopt;
    }
    // A count written as 12.0 or 1e3 still passes as 12 or 1000, while 12.5 is none.
    const double value = found->get<double>();
    if (std::trunc(value) != value || std::abs(value) > double(tokenBound))
        return std::nullopt;
    return static_cast<qint64>(value);
}

// With 1000 output tokens and 500 input tokens, 100 of them text, a picture costs (30000 + 3200 +
// 500) / 1000000 = 0.0337 dollars, or 289 units. An analysis uses other field names and two flat
// rates.
std::optional<qint64> openAIUsage(const json& reply, bool analysis) {
    const auto found = reply.find("usage");
    if (found == reply.end() || !found->is_object())
        return std::nullopt;
    const json& usage = *found;
    const auto output = number(usage, analysis ? "completion_tokens" : "output_tokens");
    const auto input = number(usage, analysis ? "prompt_tokens" : "input_tokens");
    if (!output || !input)
        return std::nullopt;
    if (analysis)
        return units((*output * 4.5 + *input * 0.75) / 1000000.0);
    double text = 0;
    // Without a text count the whole input is charged at the higher rate of 8. The lower limit of
    // zero keeps a text count above the input from reducing the price.
    double otherInput = std::max(*input, 0.0);
    const auto details = usage.find("input_tokens_details");
    if (details != usage.end() && details->is_object()) {
        if (const auto textTokens = number(*details, "text_tokens")) {
            text = *textTokens;
            otherInput = std::max(*input - text, 0.0);
        }
    }
    return units((*output * 30 + otherInput * 8 + text * 5) / 1000000.0);
}

// US dollars per million tokens; text also covers the thought tokens.
struct TokenRates {
    double input;
    double text;
    double picture;
};

TokenRates rates(GoogleImageModel model) {
    switch (model) {
    case GoogleImageModel::three:
        return {1.5, 7.5, 30};
    case GoogleImageModel::pro:
        return {2, 12, 120};
    case GoogleImageModel::two:
        return {0.5, 3, 60};
    }
    return {0, 0, 0};
}

// Model two with 1000 prompt tokens and 1200 candidate tokens, 80 of them text, costs (240 + 500 +
// 67200) / 1000000 = 0.06794 dollars, or 582 units; a batch halves the dollars before rounding,
// giving 291. Missing thoughts count as zero, but missing prompt or candidate counts leave the
// cost unmeasured.
std::optional<qint64> googleUsage(const json& reply, bool analysis, bool batch,
                                  GoogleImageModel model) {
    const auto found = reply.find("usageMetadata");
    if (found == reply.end() || !found->is_object())
        return std::nullopt;
    const json& usage = *found;
    const auto prompt = integer(usage, "promptTokenCount");
    const auto candidates = integer(usage, "candidatesTokenCount");
    if (!prompt || !candidates)
        return std::nullopt;
    const qint64 thoughts = integer(usage, "thoughtsTokenCount").value_or(0);
    if (analysis) {
        const double usd = (static_cast<double>(*prompt) * 0.25 +
                            static_cast<double>(*candidates + thoughts) * 1.5) /
                           1000000.0;
        return units(usd);
    }
    if (*candidates <= 0)
        return std::nullopt;
    qint64 text = 0;
    const auto details = usage.find("candidatesTokensDetails");
    if (details != usage.end() && details->is_array()) {
        // Entries that are malformed or not TEXT are skipped, which leaves their tokens in the
        // remainder charged at the picture rate.
        for (const json& entry : *details) {
            if (!entry.is_object())
                continue;
            const auto modality = entry.find("modality");
            if (modality == entry.end() || !modality->is_string() ||
                modality->get<std::string>() != "TEXT")
                continue;
            // Kept within the candidates at every step, so that no count of entries overflows.
            text = std::min(text + std::max<qint64>(integer(entry, "tokenCount").value_or(0), 0),
                            *candidates);
        }
    }
    const TokenRates rate = rates(model);
    double usd = (rate.text * static_cast<double>(text + thoughts) +
                  rate.input * static_cast<double>(*prompt) +
                  rate.picture * static_cast<double>(*candidates - text)) /
                 1000000.0;
    if (batch)
        usd *= 0.5;
    return units(usd);
}
} // namespace

// Negative amounts become zero and any fraction rounds up: 0.1 dollars is 856.5 and gives 857.
qint64 units(double usd) {
    const double value = std::ceil(std::max(usd, 0.0) * 0.8565 * 10000);
    return static_cast<qint64>(value);
}

qint64 cost(const Preferences& prefs, double ratio, bool batch, int extraReferences) {
    // Without a selected provider the openAI estimate applies.
    switch (prefs.selectedProvider.value_or(ImageProvider::openAI)) {
    case ImageProvider::local:
        return 0;
    case ImageProvider::google:
        return googleCost(prefs, batch, extraReferences);
    case ImageProvider::openAI:
        break;
    }
    return openAICost(prefs, ratio);
}

std::optional<qint64> usage(const QByteArray& body, ImageProvider provider, bool analysis,
                            bool batch, GoogleImageModel model) {
    if (provider == ImageProvider::local)
        return std::nullopt;
    // With exceptions switched off, malformed JSON gives a discarded value, which is no object and
    // so ends as no cost.
    const json reply = json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (!reply.is_object())
        return std::nullopt;
    if (provider == ImageProvider::openAI)
        return openAIUsage(reply, analysis);
    return googleUsage(reply, analysis, batch, model);
}

// In cost units, so both paid estimates stay below 100 and are shown as less than one Rappen.
qint64 analysisEstimate(ImageProvider provider) {
    switch (provider) {
    case ImageProvider::local:
        return 0;
    case ImageProvider::google:
        return 32;
    case ImageProvider::openAI:
        break;
    }
    return 95;
}

// One Rappen is 100 units, and adding 50 rounds to the nearest: 149 shows 1, 150 shows 2.
QString label(qint64 amount) {
    if (amount == 0)
        return QStringLiteral("Gratis");
    if (amount < 100)
        return QStringLiteral("< 1 Rp.");
    return QStringLiteral("ca. ") + QString::number((amount + 50) / 100) + QStringLiteral(" Rp.");
}

} // namespace Pricing
