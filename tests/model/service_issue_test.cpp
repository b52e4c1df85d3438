/*
 * Checks how a failed call to an image provider becomes a ServiceIssue and what the user then
 * reads. A large table feeds status code, reply body and waiting time to the classifier, then
 * compares the issue with one built directly and checks its message, help page and link label. The
 * rules overlap, so many rows give two signals at once to show which one wins. Shorter tests build
 * issues by hand to cover the step that concerns the stored key, reasons the classifier table
 * never expects, and equality, on which the table itself relies.
 */
#include "model/service_issue.h"

#include <gtest/gtest.h>

namespace {
using Reason = ServiceIssue::Reason;
using Step = ServiceIssue::Step;
// Short names keep the rows readable. In messages the local provider appears as Draw Things.
constexpr auto openAI = ImageProvider::openAI;
constexpr auto google = ImageProvider::google;
constexpr auto local = ImageProvider::local;

// An error reply whose body is padded with trailing blanks to exactly `size` bytes.
QByteArray padded(const char* json, qsizetype size) {
    // Nothing is ever cut, so the size must be at least the length of the JSON. Trailing blanks
    // are valid after a JSON value, which leaves the length as the only difference between two
    // padded bodies.
    QByteArray body(json);
    // The body used below has 36 bytes, so a target of 127,999 adds 127,963 blanks.
    body.append(QByteArray(size - body.size(), ' '));
    return body;
}

// Expected for OpenAI when credit or quota is used up, and also for a 429 that explains nothing,
// since money may be the cause there too.
const char* const billing = "https://platform.openai.com/settings/organization/billing/overview";
// Shared by two reasons: the spending limit of the project and that of a single key.
const char* const projects = "https://platform.openai.com/settings/organization/projects";
// The page for organisation limits, rate limits, missing permission and plain rejections. The
// local provider's row expects it as well.
const char* const limits = "https://platform.openai.com/settings/organization/limits";
// Expected only where the key itself is invalid.
const char* const openAIKeys = "https://platform.openai.com/api-keys";
// Google has one page for credit, quota, rate and unexplained 429 replies, where OpenAI's are
// split between billing and limits.
const char* const studioUsage = "https://aistudio.google.com/usage";
// Carries the same label as the usage page, so only the comparison of addresses can tell the two
// apart.
const char* const studioKeys = "https://aistudio.google.com/app/apikey";

// One row: what the provider sent, then what must come of it. Rows are filled by position, so a
// field added or moved here shifts the values of every row.
struct Classified {
    const char* what;
    // The status alone decides in some cases and is only a fallback in others. 401 means an
    // invalid key even when the body names a quota code. 402 means quota unless the body speaks of
    // credit, and 403 means permission unless the body names an organisation limit.
    int code;
    // Signals count only as strings inside an "error" object at the top level: code, type, status
    // or message. Case is ignored. A code must match as a whole, so "not_invalid_api_key" is a
    // plain rejection, while a message need only contain the phrase. A numeric code, an error that
    // is itself a string, or an object wrapped in an array gives no signal, and the status
    // decides.
    QByteArray body;
    // The waiting time handed in with the reply, in seconds. On a 429 with an empty body it also
    // decides the reason: 20 makes it a rate limit, none leaves it unspecified.
    std::optional<int> wait;
    ImageProvider provider;
    // Chooses the opening words of the message. Analysis also adds a closing sentence saying that
    // the local suggestion stays available, which generation must not show.
    Step step;
    Reason reason;
    // The wait that survives classification. Only a rate limit keeps it: 5 stays 5 there, but 30
    // with a 402 and 7 with a project limit are dropped, because waiting would not help.
    std::optional<int> seconds;
    // The whole message, compared character for character, so any change of wording has to be made
    // here too. With a known wait it names the seconds; without one it advises trying again later.
    const char* text;
    // Each row expects a page, since no row uses the key step, the one step tested without a page.
    const char* url;
    // Follows the provider first: Google has one label for all its pages, while the others vary
    // with the reason.
    const char* label;
};

// The order shows where two rules apply to one reply. A 429 with the code insufficient_quota and
// the type rate_limit_error is a quota issue, because quota is tested before rate. Its wait of 3
// seconds is lost with that, and the user is sent to billing instead of being told to wait.
TEST(ServiceIssueFrom, ClassifiesByRulesInOrder) {
    // At 100,000 bytes this stays below the size limit, so it is the nesting that is put to the
    // test and not the length. The reply must end up like any unreadable 429, without exhausting
    // the stack.
    const QByteArray deep(100000, '[');
    // Rows are independent and grouped by the reason they aim at. Towards the end come bodies that
    // carry a known code but can't be used: cut off, not UTF-8, or too long. There the code must
    // be ignored entirely, not salvaged, so a 400 becomes a rejection. The last two rows differ by
    // one byte and pin the limit as exclusive: a body of exactly the limit is no longer read.
    const Classified cases[] = {
        // invalid
        {"401 wins over a quota code",
         401,
         R"({"error":{"code":"insufficient_quota"}})",
         9,
         openAI,
         Step::generation,
         Reason::invalid,
         {},
         "Bildgenerierung bei OpenAI · Prüfe deinen API-Schlüssel in den Einstellungen.",
         openAIKeys,
         "Schlüssel prüfen ↗"},
        {"message phrase in capitals",
         400,
         R"({"error":{"code":400,"message":"API Key Not Valid. Please pass a valid API key.","status":"INVALID_ARGUMENT"}})",
         {},
         google,
         Step::generation,
         Reason::invalid,
         {},
         "Bildgenerierung bei Google · Prüfe deinen API-Schlüssel in den Einstellungen.",
         studioKeys,
         "Google AI Studio ↗"},
        {"code in capitals",
         400,
         R"({"error":{"code":"INVALID_API_KEY"}})",
         {},
         openAI,
         Step::generation,
         Reason::invalid,
         {},
         "Bildgenerierung bei OpenAI · Prüfe deinen API-Schlüssel in den Einstellungen.",
         openAIKeys,
         "Schlüssel prüfen ↗"},
        {"code only containing the name",
         400,
         R"({"error":{"code":"not_invalid_api_key"}})",
         {},
         openAI,
         Step::generation,
         Reason::rejected,
         {},
         "Bildgenerierung bei OpenAI · Die Anfrage wurde abgelehnt.",
         limits,
         "Limits prüfen ↗"},
        // credit, before quota even with 402
        {"credit by status field",
         400,
         R"({"error":{"status":"credit_balance_exhausted"}})",
         {},
         openAI,
         Step::generation,
         Reason::credit,
         {},
         "Bildgenerierung bei OpenAI · Das API-Guthaben ist aufgebraucht.",
         billing,
         "Guthaben prüfen ↗"},
        {"credit by message on 402",
         402,
         R"({"error":{"message":"Your Credit Balance Exhausted."}})",
         {},
         google,
         Step::generation,
         Reason::credit,
         {},
         "Bildgenerierung bei Google · Das API-Guthaben ist aufgebraucht.",
         studioUsage,
         "Google AI Studio ↗"},
        // project, keyCap, organization
        {"project limit",
         429,
         R"({"error":{"code":"project_spend_limit_exceeded"}})",
         7,
         openAI,
         Step::generation,
         Reason::project,
         {},
         "Bildgenerierung bei OpenAI · Das Ausgabenlimit des API-Projekts ist erreicht.",
         projects,
         "Projekt prüfen ↗"},
        {"key limit",
         429,
         R"({"error":{"type":"api_key_spend_limit_exceeded"}})",
         {},
         openAI,
         Step::generation,
         Reason::keyCap,
         {},
         "Bildgenerierung bei OpenAI · Das monatliche Limit dieses API-Schlüssels ist erreicht.",
         projects,
         "Projekt prüfen ↗"},
        {"organisation usage",
         429,
         R"({"error":{"type":"organization_usage_limit_exceeded"}})",
         {},
         openAI,
         Step::generation,
         Reason::organization,
         {},
         "Bildgenerierung bei OpenAI · Das API-Limit der Organisation ist erreicht.",
         limits,
         "Limits prüfen ↗"},
        {"organisation spend on 403",
         403,
         R"({"error":{"code":"organization_spend_limit_exceeded"}})",
         {},
         openAI,
         Step::generation,
         Reason::organization,
         {},
         "Bildgenerierung bei OpenAI · Das API-Limit der Organisation ist erreicht.",
         limits,
         "Limits prüfen ↗"},
        // quota
        {"402 drops the wait",
         402,
         "",
         30,
         openAI,
         Step::generation,
         Reason::quota,
         {},
         "Bildgenerierung bei OpenAI · API-Kontingent erschöpft. Prüfe Guthaben und "
         "Ausgabenlimit.",
         billing,
         "Guthaben prüfen ↗"},
        {"quota code on 429",
         429,
         R"({"error":{"code":"insufficient_quota","type":"rate_limit_error"}})",
         3,
         openAI,
         Step::generation,
         Reason::quota,
         {},
         "Bildgenerierung bei OpenAI · API-Kontingent erschöpft. Prüfe Guthaben und "
         "Ausgabenlimit.",
         billing,
         "Guthaben prüfen ↗"},
        {"hard billing limit",
         400,
         R"({"error":{"code":"billing_hard_limit_reached"}})",
         {},
         openAI,
         Step::analysis,
         Reason::quota,
         {},
         "Bildanalyse bei OpenAI · API-Kontingent erschöpft. Prüfe Guthaben und Ausgabenlimit. "
         "Dein lokaler Vorschlag bleibt verfügbar.",
         billing,
         "Guthaben prüfen ↗"},
        {"billing not active",
         400,
         R"({"error":{"type":"billing_not_active"}})",
         {},
         openAI,
         Step::generation,
         Reason::quota,
         {},
         "Bildgenerierung bei OpenAI · API-Kontingent erschöpft. Prüfe Guthaben und "
         "Ausgabenlimit.",
         billing,
         "Guthaben prüfen ↗"},
        {"quota by message",
         429,
         R"({"error":{"message":"You exceeded your current quota, please check your plan."}})",
         {},
         google,
         Step::analysis,
         Reason::quota,
         {},
         "Bildanalyse bei Google · API-Kontingent erschöpft. Prüfe Guthaben und Ausgabenlimit. "
         "Dein lokaler Vorschlag bleibt verfügbar.",
         studioUsage,
         "Google AI Studio ↗"},
        // rate and unspecified
        {"rate code without wait",
         429,
         R"({"error":{"code":"rate_limit_exceeded"}})",
         {},
         openAI,
         Step::generation,
         Reason::rate,
         {},
         "Bildgenerierung bei OpenAI · Zu viele Anfragen. Versuche es etwas später erneut.",
         limits,
         "Limits prüfen ↗"},
        {"rate type with wait", 429, R"({"error":{"type":"rate_limit_error"}})", 5, openAI,
         Step::generation, Reason::rate, 5,
         "Bildgenerierung bei OpenAI · Zu viele Anfragen. Warte 5 Sekunden.", limits,
         "Limits prüfen ↗"},
        {"rate reached code",
         429,
         R"({"error":{"code":"Rate_Limit_Reached"}})",
         {},
         openAI,
         Step::generation,
         Reason::rate,
         {},
         "Bildgenerierung bei OpenAI · Zu viele Anfragen. Versuche es etwas später erneut.",
         limits,
         "Limits prüfen ↗"},
        {"slow down status",
         429,
         R"({"error":{"status":"slow_down"}})",
         {},
         openAI,
         Step::generation,
         Reason::rate,
         {},
         "Bildgenerierung bei OpenAI · Zu viele Anfragen. Versuche es etwas später erneut.",
         limits,
         "Limits prüfen ↗"},
        {"rate limit phrase",
         429,
         R"({"error":{"message":"Rate limit reached for images per minute."}})",
         {},
         openAI,
         Step::generation,
         Reason::rate,
         {},
         "Bildgenerierung bei OpenAI · Zu viele Anfragen. Versuche es etwas später erneut.",
         limits,
         "Limits prüfen ↗"},
        {"too many requests phrase",
         429,
         R"({"error":{"message":"Too Many Requests"}})",
         {},
         openAI,
         Step::analysis,
         Reason::rate,
         {},
         "Bildanalyse bei OpenAI · Zu viele Anfragen. Versuche es etwas später erneut. Dein "
         "lokaler Vorschlag bleibt verfügbar.",
         limits,
         "Limits prüfen ↗"},
        {"empty 429 with wait", 429, "", 20, google, Step::generation, Reason::rate, 20,
         "Bildgenerierung bei Google · Zu viele Anfragen. Warte 20 Sekunden.", studioUsage,
         "Google AI Studio ↗"},
        {"empty 429 without wait",
         429,
         "",
         {},
         openAI,
         Step::generation,
         Reason::unspecified,
         {},
         "Bildgenerierung bei OpenAI · HTTP 429. Prüfe API-Guthaben und Limits oder versuche es "
         "später erneut.",
         billing,
         "Guthaben prüfen ↗"},
        {"unknown 429 status",
         429,
         R"({"error":{"code":429,"message":"Resource has been exhausted","status":"RESOURCE_EXHAUSTED"}})",
         {},
         google,
         Step::generation,
         Reason::unspecified,
         {},
         "Bildgenerierung bei Google · HTTP 429. Prüfe API-Guthaben und Limits oder versuche es "
         "später erneut.",
         studioUsage,
         "Google AI Studio ↗"},
        // permission and rejected
        {"403",
         403,
         R"({"error":{"code":"model_not_found"}})",
         4,
         openAI,
         Step::generation,
         Reason::permission,
         {},
         "Bildgenerierung bei OpenAI · Das Projekt hat keinen Zugriff auf dieses Modell.",
         limits,
         "Limits prüfen ↗"},
        {"404 of the local server",
         404,
         "",
         {},
         local,
         Step::generation,
         Reason::permission,
         {},
         "Bildgenerierung bei Draw Things · Das Projekt hat keinen Zugriff auf dieses Modell.",
         limits,
         "Limits prüfen ↗"},
        {"500 empty",
         500,
         "",
         {},
         openAI,
         Step::generation,
         Reason::rejected,
         {},
         "Bildgenerierung bei OpenAI · Die Anfrage wurde abgelehnt.",
         limits,
         "Limits prüfen ↗"},
        // bodies that give nothing
        {"error is a string",
         400,
         R"({"error":"invalid_api_key"})",
         {},
         openAI,
         Step::generation,
         Reason::rejected,
         {},
         "Bildgenerierung bei OpenAI · Die Anfrage wurde abgelehnt.",
         limits,
         "Limits prüfen ↗"},
        {"numeric code",
         429,
         R"({"error":{"code":429}})",
         {},
         openAI,
         Step::generation,
         Reason::unspecified,
         {},
         "Bildgenerierung bei OpenAI · HTTP 429. Prüfe API-Guthaben und Limits oder versuche es "
         "später erneut.",
         billing,
         "Guthaben prüfen ↗"},
        {"top level array",
         400,
         R"([{"error":{"code":"invalid_api_key"}}])",
         {},
         openAI,
         Step::generation,
         Reason::rejected,
         {},
         "Bildgenerierung bei OpenAI · Die Anfrage wurde abgelehnt.",
         limits,
         "Limits prüfen ↗"},
        {"no error key",
         400,
         R"({"code":"invalid_api_key"})",
         {},
         openAI,
         Step::generation,
         Reason::rejected,
         {},
         "Bildgenerierung bei OpenAI · Die Anfrage wurde abgelehnt.",
         limits,
         "Limits prüfen ↗"},
        {"not JSON",
         429,
         "<html>insufficient_quota</html>",
         {},
         openAI,
         Step::generation,
         Reason::unspecified,
         {},
         "Bildgenerierung bei OpenAI · HTTP 429. Prüfe API-Guthaben und Limits oder versuche es "
         "später erneut.",
         billing,
         "Guthaben prüfen ↗"},
        {"cut off JSON",
         400,
         R"({"error":{"code":"invalid_api_key")",
         {},
         openAI,
         Step::generation,
         Reason::rejected,
         {},
         "Bildgenerierung bei OpenAI · Die Anfrage wurde abgelehnt.",
         limits,
         "Limits prüfen ↗"},
        {"bytes that are not UTF-8",
         400,
         "{\"error\":{\"code\":\"invalid_api_key\",\"x\":\"\xff\"}}",
         {},
         openAI,
         Step::generation,
         Reason::rejected,
         {},
         "Bildgenerierung bei OpenAI · Die Anfrage wurde abgelehnt.",
         limits,
         "Limits prüfen ↗"},
        {"deeply nested",
         429,
         deep,
         {},
         openAI,
         Step::generation,
         Reason::unspecified,
         {},
         "Bildgenerierung bei OpenAI · HTTP 429. Prüfe API-Guthaben und Limits oder versuche es "
         "später erneut.",
         billing,
         "Guthaben prüfen ↗"},
        // the size limit
        {"127,999 bytes are read",
         400,
         padded(R"({"error":{"code":"invalid_api_key"}})", ServiceIssue::bodyLimit - 1),
         {},
         openAI,
         Step::generation,
         Reason::invalid,
         {},
         "Bildgenerierung bei OpenAI · Prüfe deinen API-Schlüssel in den Einstellungen.",
         openAIKeys,
         "Schlüssel prüfen ↗"},
        {"128,000 bytes are not",
         400,
         padded(R"({"error":{"code":"invalid_api_key"}})", ServiceIssue::bodyLimit),
         {},
         openAI,
         Step::generation,
         Reason::rejected,
         {},
         "Bildgenerierung bei OpenAI · Die Anfrage wurde abgelehnt.",
         limits,
         "Limits prüfen ↗"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The body comes before the status code here, the reverse of the order in a row.
        const ServiceIssue issue = ServiceIssue::from(c.body, c.code, c.provider, c.step, c.wait);
        // Compares all four fields at once, so a wait kept by mistake fails here even where the
        // message would not show it.
        EXPECT_EQ(issue, ServiceIssue(c.provider, c.step, c.reason, c.seconds));
        EXPECT_EQ(issue.errorDescription(), QString::fromUtf8(c.text));
        // The result is optional, and an empty one never equals a URL, so this also proves that a
        // page is offered.
        EXPECT_EQ(issue.helpURL(), QUrl(QString::fromUtf8(c.url)));
        EXPECT_EQ(issue.helpLabel(), QString::fromUtf8(c.label));
    }
}

// For the key step the messages speak of the stored key itself and drop the usual opening with
// activity and provider. There is no page to open, because the remedy lies in the keychain or the
// settings.
TEST(ServiceIssueText, KeyStepNamesTheKeyAndHasNoPage) {
    // Only missing and invalid have a text of their own in this table. The last row pairs the key
    // step with a rate limit, which has no meaning for a stored key, and expects the same text as
    // a locked one.
    const struct {
        ImageProvider provider;
        Reason reason;
        const char* text;
        // The label is still expected although no page goes with it: it depends on provider and
        // reason and not on the step. Code that shows a link must therefore go by the URL and not
        // by the label.
        const char* label;
    } cases[] = {
        {openAI, Reason::locked,
         "macOS benötigt deine Freigabe für den OpenAI-Schlüssel. Der Eintrag kann noch «Brisel» "
         "heissen. Es wurde nichts gesendet.",
         "Limits prüfen ↗"},
        {google, Reason::missing,
         "Der Google-Schlüssel fehlt im Schlüsselbund. Speichere ihn in den Einstellungen "
         "erneut.",
         "Google AI Studio ↗"},
        {openAI, Reason::invalid,
         "Der gespeicherte OpenAI-Schlüssel ist ungültig. Ersetze ihn in den Einstellungen.",
         "Schlüssel prüfen ↗"},
        {local, Reason::rate,
         "macOS benötigt deine Freigabe für den Draw Things-Schlüssel. Der Eintrag kann noch "
         "«Brisel» heissen. Es wurde nichts gesendet.",
         "Limits prüfen ↗"},
    };
    for (const auto& c : cases) {
        const ServiceIssue issue(c.provider, Step::key, c.reason);
        EXPECT_EQ(issue.errorDescription(), QString::fromUtf8(c.text));
        // Compared with the empty optional itself, so an empty but present URL would fail.
        EXPECT_EQ(issue.helpURL(), std::nullopt);
        EXPECT_EQ(issue.helpLabel(), QString::fromUtf8(c.label));
    }
}

// Locked and missing describe the keychain, and no row of the classifier table expects them.
// Outside the key step both must still give a usable sentence, the same one an invalid key gets.
TEST(ServiceIssueText, ReasonsWithoutClassificationShowTheKeyHint) {
    for (const Reason reason : {Reason::locked, Reason::missing})
        EXPECT_EQ(ServiceIssue(google, Step::analysis, reason).errorDescription(),
                  QStringLiteral("Bildanalyse bei Google · Prüfe deinen API-Schlüssel in den "
                                 "Einstellungen. Dein lokaler Vorschlag bleibt verfügbar."));
}

// The classifier table trusts this comparison. If one field were left out of it, a wrong value in
// that field could pass unnoticed there.
TEST(ServiceIssueEquality, AllFourFieldsCount) {
    // Carries a wait, so that leaving the seconds out can serve as a difference below.
    const ServiceIssue base(openAI, Step::generation, Reason::rate, 5);
    EXPECT_EQ(base, ServiceIssue(openAI, Step::generation, Reason::rate, 5));
    // From here on each line changes a single field, so a failure points to the one that is not
    // compared.
    EXPECT_NE(base, ServiceIssue(google, Step::generation, Reason::rate, 5));
    EXPECT_NE(base, ServiceIssue(openAI, Step::analysis, Reason::rate, 5));
    EXPECT_NE(base, ServiceIssue(openAI, Step::generation, Reason::quota, 5));
    // A rate limit without a wait is a different issue from one with 5 seconds, as the two show
    // different messages.
    EXPECT_NE(base, ServiceIssue(openAI, Step::generation, Reason::rate));
}
} // namespace
