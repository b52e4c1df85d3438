/*
 * Turns a failed answer from an image service into a reason, and that reason into a German message
 * and a help link. from() reads the error object out of the body, and classify() weighs its codes
 * and message together with the HTTP status. The stored provider, step and reason then drive
 * errorDescription(), helpURL() and helpLabel(). Problems with the key itself, marked by
 * Step::key, have their own texts and no link.
 */
#include "service_issue.h"

#include <nlohmann/json.hpp>

#include <QSet>

namespace {
using Reason = ServiceIssue::Reason;
using Step = ServiceIssue::Step;

// Both members hold lower-case text, so the names and phrases that classify() compares with must
// be lower case too.
struct ErrorObject {
    QSet<QString> codes;
    QString message;
};

QString lowered(const std::string& text) {
    return QString::fromStdString(text).toLower();
}

// Reads the codes and the message of {"error": {...}}; anything else yields nothing.
ErrorObject readErrorObject(const QByteArray& body) {
    ErrorObject found;
    // A body that reaches the limit is not parsed at all; classify() then has just the status and
    // the wait to go by.
    if (body.size() >= ServiceIssue::bodyLimit)
        return found;
    try {
        // With exceptions switched off, invalid JSON yields a discarded value, which is not an
        // object and so ends at the next check.
        const auto json = nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false);
        if (!json.is_object())
            return found;
        const auto error = json.find("error");
        if (error == json.end() || !error->is_object())
            return found;
        // The three fields go into one set, so a name is recognised whichever field carries it.
        // Values that are not strings, such as a numeric code, are skipped.
        for (const char* field : {"code", "type", "status"}) {
            const auto value = error->find(field);
            if (value != error->end() && value->is_string())
                found.codes.insert(lowered(value->get_ref<const std::string&>()));
        }
        const auto message = error->find("message");
        if (message != error->end() && message->is_string())
            found.message = lowered(message->get_ref<const std::string&>());
    } catch (...) {
        // An unreadable body only loses its codes and message.
        return {};
    }
    return found;
}

// The order matters: specific causes are tested before general ones, and named codes before the
// bare status. A 429 with insufficient_quota becomes quota, not rate, and a 402 with
// credit_balance_exhausted becomes credit, not quota.
Reason classify(const ErrorObject& error, int code, bool waitGiven) {
    const auto hasCode = [&](std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (error.codes.contains(QLatin1String(name)))
                return true;
        return false;
    };
    const auto says = [&](std::initializer_list<const char*> phrases) {
        for (const char* phrase : phrases)
            if (error.message.contains(QLatin1String(phrase)))
                return true;
        return false;
    };

    // The phrase test recognises a bad key even when the status is not 401, for example a 400
    // whose message says the API key is not valid.
    if (code == 401 || hasCode({"invalid_api_key"}) || says({"api key not valid"}))
        return Reason::invalid;
    if (hasCode({"credit_balance_exhausted"}) || says({"credit balance exhausted"}))
        return Reason::credit;
    if (hasCode({"project_spend_limit_exceeded"}))
        return Reason::project;
    if (hasCode({"api_key_spend_limit_exceeded"}))
        return Reason::keyCap;
    if (hasCode({"organization_usage_limit_exceeded", "organization_spend_limit_exceeded"}))
        return Reason::organization;
    if (code == 402 ||
        hasCode({"insufficient_quota", "billing_hard_limit_reached", "billing_not_active"}) ||
        says({"exceeded your current quota"}))
        return Reason::quota;
    if (code == 429) {
        // A 429 counts as a rate limit only with some sign of it: a known code, a phrase or a
        // given waiting time. Otherwise the cause stays open, and the text names both credit and
        // limits.
        if (hasCode(
                {"rate_limit_exceeded", "rate_limit_error", "rate_limit_reached", "slow_down"}) ||
            says({"rate limit reached", "too many requests"}) || waitGiven)
            return Reason::rate;
        return Reason::unspecified;
    }
    if (code == 403 || code == 404)
        return Reason::permission;
    // Everything left over ends here, including server errors such as 500 without a known code.
    return Reason::rejected;
}

QString reasonText(const ServiceIssue& issue) {
    switch (issue.reason) {
    case Reason::credit:
        return QStringLiteral("Das API-Guthaben ist aufgebraucht.");
    case Reason::quota:
        return QStringLiteral("API-Kontingent erschöpft. Prüfe Guthaben und Ausgabenlimit.");
    case Reason::project:
        return QStringLiteral("Das Ausgabenlimit des API-Projekts ist erreicht.");
    case Reason::organization:
        return QStringLiteral("Das API-Limit der Organisation ist erreicht.");
    case Reason::keyCap:
        return QStringLiteral("Das monatliche Limit dieses API-Schlüssels ist erreicht.");
    case Reason::rate:
        if (issue.seconds)
            return QStringLiteral("Zu viele Anfragen. Warte ") + QString::number(*issue.seconds) +
                   QStringLiteral(" Sekunden.");
        return QStringLiteral("Zu viele Anfragen. Versuche es etwas später erneut.");
    case Reason::unspecified:
        return QStringLiteral(
            "HTTP 429. Prüfe API-Guthaben und Limits oder versuche es später erneut.");
    // classify() never returns locked or missing. They share the text for invalid so that the
    // switch covers them as well.
    case Reason::locked:
    case Reason::missing:
    case Reason::invalid:
        return QStringLiteral("Prüfe deinen API-Schlüssel in den Einstellungen.");
    case Reason::permission:
        return QStringLiteral("Das Projekt hat keinen Zugriff auf dieses Modell.");
    case Reason::rejected:
        return QStringLiteral("Die Anfrage wurde abgelehnt.");
    }
    return {};
}

QUrl openAIOrganisationPage(const char* path) {
    return QUrl(QStringLiteral("https://platform.openai.com/settings/organization/") +
                QLatin1String(path));
}
} // namespace

ServiceIssue ServiceIssue::from(const QByteArray& body, int code, ImageProvider provider, Step step,
                                std::optional<int> wait) noexcept {
    const Reason reason = classify(readErrorObject(body), code, wait.has_value());
    // The waiting time is kept only for a rate limit. A 429 for exhausted quota drops it, since
    // waiting is not what the message advises.
    return ServiceIssue(provider, step, reason,
                        reason == Reason::rate ? wait : std::optional<int>());
}

QString ServiceIssue::errorDescription() const {
    const QString service = name(provider);
    if (step == Step::key) {
        switch (reason) {
        case Reason::invalid:
            return QStringLiteral("Der gespeicherte ") + service +
                   QStringLiteral("-Schlüssel ist ungültig. Ersetze ihn in den Einstellungen.");
        case Reason::missing:
            return QStringLiteral("Der ") + service +
                   QStringLiteral(
                       "-Schlüssel fehlt im Schlüsselbund. Speichere ihn in den Einstellungen "
                       "erneut.");
        // Every other reason in the key step, such as locked, is reported as a missing macOS
        // permission.
        default:
            return QStringLiteral("macOS benötigt deine Freigabe für den ") + service +
                   QStringLiteral("-Schlüssel. Der Eintrag kann noch «Brisel» heissen. Es wurde "
                                  "nichts gesendet.");
        }
    }
    QString text = (step == Step::analysis ? QStringLiteral("Bildanalyse")
                                           : QStringLiteral("Bildgenerierung")) +
                   QStringLiteral(" bei ") + service + QStringLiteral(" · ") + reasonText(*this);
    if (step == Step::analysis)
        text += QStringLiteral(" Dein lokaler Vorschlag bleibt verfügbar.");
    return text;
}

std::optional<QUrl> ServiceIssue::helpURL() const {
    if (step == Step::key)
        return std::nullopt;
    // Checked before the provider, so an invalid key leads to the provider's key page for Google
    // as well.
    if (reason == Reason::invalid)
        return keyPage(provider);
    if (provider == ImageProvider::google)
        return QUrl(QStringLiteral("https://aistudio.google.com/usage"));
    switch (reason) {
    case Reason::credit:
    case Reason::quota:
    case Reason::unspecified:
        return openAIOrganisationPage("billing/overview");
    case Reason::project:
    case Reason::keyCap:
        return openAIOrganisationPage("projects");
    // Covers organization, rate, permission and rejected, among others. helpLabel() groups the
    // reasons the same way, so a change here needs the matching change there.
    default:
        return openAIOrganisationPage("limits");
    }
}

QString ServiceIssue::helpLabel() const {
    // Google has one label for all reasons, even invalid, where helpURL() gives the key page. The
    // step is not considered here, so whether there is a link at all must be taken from helpURL().
    if (provider == ImageProvider::google)
        return QStringLiteral("Google AI Studio ↗");
    switch (reason) {
    case Reason::credit:
    case Reason::quota:
    case Reason::unspecified:
        return QStringLiteral("Guthaben prüfen ↗");
    case Reason::project:
    case Reason::keyCap:
        return QStringLiteral("Projekt prüfen ↗");
    case Reason::invalid:
        return QStringLiteral("Schlüssel prüfen ↗");
    default:
        return QStringLiteral("Limits prüfen ↗");
    }
}
