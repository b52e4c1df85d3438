#include "store_json.h"

#include "json_nesting.h"

#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {

// ---- writing ----------------------------------------------------------------------------------

// Streams the document straight into text, in the exact form ordered_json::dump() gives for the
// same tree (compact, raw UTF-8, nlohmann's escapes and number format); a test holds the two
// together. Building the tree first costs more than twice the dump itself, most of it in
// allocating and freeing its nodes.
class Out {
public:
    explicit Out(std::string& text) : s(text) {}

    void open() {
        s += '{';
        first = true;
    }
    void close() {
        s += '}';
        first = false;
    }
    void openList() {
        s += '[';
        first = true;
    }
    void closeList() {
        s += ']';
        first = false;
    }
    // Before each field of an object; the separator for each element of a list.
    void key(const char* name) {
        item();
        s += '"';
        s += name;
        s += "\":";
    }
    void item() {
        if (!first)
            s += ',';
        first = false;
    }

    void value(bool flag) { s += flag ? "true" : "false"; }
    void value(qint64 number) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        s.append(digits, end);
    }
    void value(double number) { s += Json(number).dump(); }
    void value(const QUuid& id) { value(id.toString(QUuid::WithoutBraces).toUpper()); }
    void value(const QString& text) {
        s += '"';
        const std::size_t start = s.size();
        s.resize(start + static_cast<std::size_t>(text.size()) * 3);
        QStringEncoder encoder(QStringEncoder::Utf8);
        char* const end = encoder.appendToBuffer(s.data() + start, text);
        s.resize(static_cast<std::size_t>(end - s.data()));
        if (std::any_of(s.begin() + static_cast<std::ptrdiff_t>(start), s.end(), needsEscape))
            escapeFrom(start);
        s += '"';
    }

private:
    static bool needsEscape(char c) {
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    }

    void escapeFrom(std::size_t start) {
        const std::string raw = s.substr(start);
        s.resize(start);
        for (const char c : raw) {
            switch (c) {
            case '"':
                s += "\\\"";
                break;
            case '\\':
                s += "\\\\";
                break;
            case '\b':
                s += "\\b";
                break;
            case '\f':
                s += "\\f";
                break;
            case '\n':
                s += "\\n";
                break;
            case '\r':
                s += "\\r";
                break;
            case '\t':
                s += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char hex[] = "0123456789abcdef";
                    s += "\\u00";
                    s += hex[(c >> 4) & 0xF];
                    s += hex[c & 0xF];
                } else {
                    s += c;
                }
            }
        }
    }

    std::string& s;
    bool first = true;
};

void write(Out& out, bool flag) {
    out.value(flag);
}
void write(Out& out, qint64 number) {
    out.value(number);
}
void write(Out& out, double number) {
    out.value(number);
}
void write(Out& out, const QString& text) {
    out.value(text);
}
void write(Out& out, const QUuid& id) {
    out.value(id);
}
template <typename E>
requires std::is_enum_v<E>
void write(Out& out, E value) {
    out.value(storedValue(value));
}
void write(Out& out, const Bildprofil& profile);
void write(Out& out, const Picture& p);
void write(Out& out, const Direction& d);
void write(Out& out, const SceneIdea& idea);
void write(Out& out, const CostEntry& entry);
void write(Out& out, const RemovedPicture& removed);
void write(Out& out, const PictureTrail& trail);
void write(Out& out, const BatchOrder& order);
void write(Out& out, const Preferences& p);

template <typename T> void write(Out& out, const QList<T>& list) {
    out.openList();
    for (const T& element : list) {
        out.item();
        write(out, element);
    }
    out.closeList();
}

void write(Out& out, const TextSet& set) {
    out.openList();
    for (const QString& text : set) {
        out.item();
        out.value(text);
    }
    out.closeList();
}

template <typename T> void field(Out& out, const char* key, const T& value) {
    out.key(key);
    write(out, value);
}

// Left out when empty.
template <typename T> void field(Out& out, const char* key, const std::optional<T>& value) {
    if (value)
        field(out, key, *value);
}

void write(Out& out, const Bildprofil& profile) {
    out.open();
    field(out, "summary", profile.summary);
    field(out, "category", profile.category);
    field(out, "ideas", profile.ideas);
    field(out, "detailed", profile.detailed);
    out.close();
}

void write(Out& out, const Picture& p) {
    out.open();
    field(out, "id", p.id);
    field(out, "title", p.title);
    field(out, "credit", p.credit);
    field(out, "file", p.file);
    field(out, "group", p.group);
    field(out, "type", p.type);
    field(out, "loved", p.loved);
    field(out, "rotate", p.rotate);
    field(out, "date", p.date);
    field(out, "styleID", p.styleID);
    field(out, "sceneID", p.sceneID);
    field(out, "renamed", p.renamed);
    field(out, "generatedWith", p.generatedWith);
    field(out, "importHash", p.importHash);
    field(out, "profile", p.profile);
    field(out, "disliked", p.disliked);
    field(out, "skipInCollections", p.skipInCollections);
    out.close();
}

void write(Out& out, const Direction& d) {
    out.open();
    field(out, "id", d.id);
    field(out, "group", d.group);
    field(out, "name", d.name);
    field(out, "detail", d.detail);
    field(out, "prompt", d.prompt);
    field(out, "reference", d.reference);
    field(out, "cover", d.cover);
    field(out, "custom", d.custom);
    out.close();
}

void write(Out& out, const SceneIdea& idea) {
    out.open();
    field(out, "id", idea.id);
    field(out, "title", idea.title);
    field(out, "detail", idea.detail);
    out.close();
}

void write(Out& out, const CostEntry& entry) {
    out.open();
    field(out, "id", entry.id);
    field(out, "month", entry.month);
    field(out, "amount", entry.amount);
    field(out, "model", entry.model);
    field(out, "estimated", entry.estimated);
    out.close();
}

void write(Out& out, const RemovedPicture& removed) {
    out.open();
    field(out, "picture", removed.picture);
    field(out, "index", removed.index);
    field(out, "wasSource", removed.wasSource);
    out.close();
}

void write(Out& out, const PictureTrail& trail) {
    out.open();
    field(out, "ids", trail.ids);
    field(out, "index", trail.index);
    out.close();
}

void write(Out& out, const BatchOrder& order) {
    out.open();
    field(out, "name", order.name);
    field(out, "sourceID", order.sourceID);
    field(out, "target", order.target);
    field(out, "model", order.model);
    field(out, "scene", order.scene);
    field(out, "charge", order.charge);
    field(out, "resultID", order.resultID);
    field(out, "failed", order.failed);
    out.close();
}

void write(Out& out, const Preferences& p) {
    out.open();
    field(out, "daily", p.daily);
    field(out, "minute", p.minute);
    field(out, "mode", p.mode);
    field(out, "instant", p.instant);
    field(out, "screens", p.screens);
    field(out, "definition", p.definition);
    field(out, "highQuality", p.highQuality);
    field(out, "hasKey", p.hasKey);
    field(out, "hasGoogleKey", p.hasGoogleKey);
    field(out, "selectedProvider", p.selectedProvider);
    field(out, "model", p.model);
    field(out, "lastRun", p.lastRun);
    field(out, "resumeDay", p.resumeDay);
    field(out, "showEmptyAlbums", p.showEmptyAlbums);
    field(out, "sourceIDs", p.sourceIDs);
    field(out, "allowDailyArtwork", p.allowDailyArtwork);
    field(out, "categories", p.categories);
    field(out, "collectionPlayback", p.collectionPlayback);
    field(out, "darkAppearance", p.darkAppearance);
    field(out, "categoriesBeforeMonth", p.categoriesBeforeMonth);
    field(out, "untilMonth", p.untilMonth);
    field(out, "monthlyCap", p.monthlyCap);
    field(out, "batchEnabled", p.batchEnabled);
    field(out, "googleFlash", p.googleFlash);
    field(out, "googleChoice", p.googleChoice);
    field(out, "autoAnalysis", p.autoAnalysis);
    field(out, "nextIsAI", p.nextIsAI);
    out.close();
}

void write(Out& out, const CollectionState& s) {
    out.open();
    field(out, "pictures", s.pictures);
    field(out, "extras", s.extras);
    field(out, "selected", s.selected);
    field(out, "removed", s.removed);
    field(out, "current", s.current);
    field(out, "lastSet", s.lastSet);
    field(out, "usedPictures", s.usedPictures);
    field(out, "usedDirections", s.usedDirections);
    field(out, "lastVariation", s.lastVariation);
    field(out, "trail", s.trail);
    field(out, "preferences", s.preferences);
    field(out, "charges", s.charges);
    field(out, "pendingBatch", s.pendingBatch);
    field(out, "batchAttempt", s.batchAttempt);
    out.close();
}

// ---- reading ----------------------------------------------------------------------------------

// The place of a value in the document, kept on the stack and spelled out only on failure.
struct Where {
    const Where* parent = nullptr;
    const char* key = nullptr;
    std::size_t index = 0;
};

QString spell(const Where& at) {
    QString text = at.parent ? spell(*at.parent) : QString();
    if (at.key) {
        if (!text.isEmpty())
            text += QLatin1Char('.');
        text += QLatin1String(at.key);
    } else if (at.parent) {
        text += QLatin1Char('[') + QString::number(at.index) + QLatin1Char(']');
    }
    return text;
}

[[noreturn]] void fail(const Where& at, const char* fault) {
    const QString place = spell(at);
    throw StoreFormatError((place.isEmpty() ? QStringLiteral("document") : place) +
                           QStringLiteral(": ") + QLatin1String(fault));
}

const char* typeName(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null:
        return "null";
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a string";
    case Json::value_t::boolean:
        return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    default:
        return "an unsupported value";
    }
}

[[noreturn]] void mismatch(const Where& at, const char* expected, const Json& found) {
    const std::string fault = std::string("expected ") + expected + ", found " + typeName(found);
    fail(at, fault.c_str());
}

QString readText(const Json& json, const Where& at) {
    if (!json.is_string())
        mismatch(at, "a string", json);
    const auto& text = json.get_ref<const std::string&>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool readBool(const Json& json, const Where& at) {
    if (!json.is_boolean())
        mismatch(at, "a boolean", json);
    return json.get<bool>();
}

qint64 readInteger(const Json& json, const Where& at) {
    switch (json.type()) {
    case Json::value_t::number_integer:
        return json.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            fail(at, "whole number out of the 64-bit range");
        return static_cast<qint64>(value);
    }
    case Json::value_t::number_float: {
        // The parser hands integers beyond 64 bits over as floating point; anything else with a
        // fraction or an exponent is no whole number, even "5.0": rounding would change it.
        const double value = std::fabs(json.get<double>());
        if (value == std::trunc(value) && value >= 9223372036854775808.0)
            fail(at, "whole number out of the 64-bit range");
        fail(at, "expected a whole number, found a number with a fraction or an exponent");
    }
    default:
        mismatch(at, "a whole number", json);
    }
}

double readDate(const Json& json, const Where& at) {
    if (!json.is_number())
        mismatch(at, "a number of seconds", json);
    return json.get<double>();
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

QUuid readUuid(const Json& json, const Where& at) {
    if (!json.is_string())
        mismatch(at, "a UUID string", json);
    const auto& text = json.get_ref<const std::string&>();
    bool valid = text.size() == 36;
    for (std::size_t i = 0; valid && i < text.size(); ++i)
        valid = (i == 8 || i == 13 || i == 18 || i == 23) ? text[i] == '-' : isHex(text[i]);
    if (!valid)
        fail(at, "not a UUID in the form 8-4-4-4-12");
    return QUuid::fromString(QLatin1String(text.data(), static_cast<qsizetype>(text.size())));
}

template <typename E> E readEnum(const Json& json, const Where& at) {
    if (!json.is_string())
        mismatch(at, "a string", json);
    const auto& text = json.get_ref<const std::string&>();
    if (const auto value =
            fromStoredValue<E>(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))))
        return *value;
    fail(at, "not one of the allowed values");
}

const Json& object(const Json& json, const Where& at) {
    if (!json.is_object())
        mismatch(at, "an object", json);
    return json;
}

template <typename Read> auto readList(const Json& json, const Where& at, Read read) {
    if (!json.is_array())
        mismatch(at, "an array", json);
    QList<decltype(read(json, at))> list;
    list.reserve(static_cast<qsizetype>(json.size()));
    std::size_t index = 0;
    for (const Json& element : json) {
        list.append(read(element, Where{&at, nullptr, index}));
        ++index;
    }
    return list;
}

QList<QString> readTexts(const Json& json, const Where& at) {
    return readList(json, at, readText);
}

TextSet readSet(const Json& json, const Where& at) {
    if (!json.is_array())
        mismatch(at, "an array", json);
    TextSet set;
    std::size_t index = 0;
    for (const Json& element : json) {
        set.insert(readText(element, Where{&at, nullptr, index}));
        ++index;
    }
    return set;
}

// A required field: present and not null.
template <typename Read>
auto need(const Json& parent, const Where& at, const char* key, Read read) {
    const Where here{&at, key, 0};
    const auto found = parent.find(key);
    if (found == parent.end())
        fail(here, "missing required key");
    if (found->is_null())
        fail(here, "null in a required field");
    return read(*found, here);
}

// An optional field: a missing key and null both give no value.
template <typename Read>
auto maybe(const Json& parent, const Where& at, const char* key, Read read)
    -> std::optional<decltype(read(parent, at))> {
    const auto found = parent.find(key);
    if (found == parent.end() || found->is_null())
        return std::nullopt;
    return read(*found, Where{&at, key, 0});
}

SceneIdea readScene(const Json& json, const Where& at) {
    object(json, at);
    SceneIdea idea;
    idea.id = need(json, at, "id", readText);
    idea.title = need(json, at, "title", readText);
    idea.detail = need(json, at, "detail", readText);
    return idea;
}

Bildprofil readProfile(const Json& json, const Where& at) {
    object(json, at);
    Bildprofil profile;
    profile.summary = need(json, at, "summary", readText);
    profile.category = need(json, at, "category", readText);
    profile.ideas = need(json, at, "ideas", readTexts);
    profile.detailed = need(json, at, "detailed", readBool);
    return profile;
}

Picture readPicture(const Json& json, const Where& at) {
    object(json, at);
    Picture p;
    p.id = need(json, at, "id", readText);
    p.title = need(json, at, "title", readText);
    p.credit = need(json, at, "credit", readText);
    p.file = need(json, at, "file", readText);
    p.group = need(json, at, "group", readText);
    p.type = need(json, at, "type", readEnum<Picture::Origin>);
    p.loved = need(json, at, "loved", readBool);
    p.rotate = need(json, at, "rotate", readBool);
    p.date = need(json, at, "date", readDate);
    p.styleID = maybe(json, at, "styleID", readText);
    p.sceneID = maybe(json, at, "sceneID", readText);
    p.renamed = maybe(json, at, "renamed", readBool);
    p.generatedWith = maybe(json, at, "generatedWith", readText);
    p.importHash = maybe(json, at, "importHash", readText);
    p.profile = maybe(json, at, "profile", readProfile);
    p.disliked = maybe(json, at, "disliked", readBool);
    p.skipInCollections = maybe(json, at, "skipInCollections", readBool);
    return p;
}

Direction readDirection(const Json& json, const Where& at) {
    object(json, at);
    Direction d;
    d.id = need(json, at, "id", readText);
    d.group = need(json, at, "group", readText);
    d.name = need(json, at, "name", readText);
    d.detail = need(json, at, "detail", readText);
    d.prompt = need(json, at, "prompt", readText);
    d.reference = maybe(json, at, "reference", readText);
    d.cover = maybe(json, at, "cover", readText);
    d.custom = need(json, at, "custom", readBool);
    return d;
}

CostEntry readCost(const Json& json, const Where& at) {
    object(json, at);
    CostEntry entry;
    entry.id = need(json, at, "id", readUuid);
    entry.month = need(json, at, "month", readText);
    entry.amount = need(json, at, "amount", readInteger);
    entry.model = need(json, at, "model", readText);
    entry.estimated = need(json, at, "estimated", readBool);
    return entry;
}

RemovedPicture readRemoved(const Json& json, const Where& at) {
    object(json, at);
    RemovedPicture removed;
    removed.picture = need(json, at, "picture", readPicture);
    removed.index = need(json, at, "index", readInteger);
    removed.wasSource = need(json, at, "wasSource", readBool);
    return removed;
}

PictureTrail readTrail(const Json& json, const Where& at) {
    object(json, at);
    PictureTrail trail;
    trail.ids = need(json, at, "ids", readTexts);
    trail.index = need(json, at, "index", readInteger);
    return trail;
}

BatchOrder readBatch(const Json& json, const Where& at) {
    object(json, at);
    BatchOrder order;
    order.name = need(json, at, "name", readText);
    order.sourceID = need(json, at, "sourceID", readText);
    order.target = need(json, at, "target", readText);
    order.model = need(json, at, "model", readText);
    order.scene = maybe(json, at, "scene", readScene);
    order.charge = maybe(json, at, "charge", readUuid);
    order.resultID = maybe(json, at, "resultID", readText);
    order.failed = maybe(json, at, "failed", readBool);
    return order;
}

Preferences readPreferences(const Json& json, const Where& at) {
    object(json, at);
    Preferences p;
    p.daily = need(json, at, "daily", readBool);
    p.minute = need(json, at, "minute", readInteger);
    p.mode = need(json, at, "mode", readEnum<Rotation>);
    p.instant = need(json, at, "instant", readBool);
    p.screens = need(json, at, "screens", readBool);
    p.definition = need(json, at, "definition", readEnum<Definition>);
    p.highQuality = need(json, at, "highQuality", readBool);
    p.hasKey = need(json, at, "hasKey", readBool);
    p.hasGoogleKey = maybe(json, at, "hasGoogleKey", readBool);
    p.selectedProvider = maybe(json, at, "selectedProvider", readEnum<ImageProvider>);
    p.model = need(json, at, "model", readText);
    p.lastRun = maybe(json, at, "lastRun", readText);
    p.resumeDay = maybe(json, at, "resumeDay", readText);
    p.showEmptyAlbums = maybe(json, at, "showEmptyAlbums", readBool);
    p.sourceIDs = maybe(json, at, "sourceIDs", readSet);
    p.allowDailyArtwork = maybe(json, at, "allowDailyArtwork", readBool);
    p.categories = maybe(json, at, "categories", readSet);
    p.collectionPlayback = maybe(json, at, "collectionPlayback", readBool);
    p.darkAppearance = maybe(json, at, "darkAppearance", readBool);
    p.categoriesBeforeMonth = maybe(json, at, "categoriesBeforeMonth", readSet);
    p.untilMonth = maybe(json, at, "untilMonth", readText);
    p.monthlyCap = maybe(json, at, "monthlyCap", readInteger);
    p.batchEnabled = maybe(json, at, "batchEnabled", readBool);
    p.googleFlash = maybe(json, at, "googleFlash", readBool);
    p.googleChoice = maybe(json, at, "googleChoice", readEnum<GoogleImageModel>);
    p.autoAnalysis = maybe(json, at, "autoAnalysis", readEnum<ImageProvider>);
    p.nextIsAI = need(json, at, "nextIsAI", readBool);
    return p;
}

} // namespace

QByteArray StoreJson::encode(const CollectionState& state) {
    std::string text;
    text.reserve(4096 + static_cast<std::size_t>(state.pictures.size()) * 512);
    Out out(text);
    write(out, state);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

CollectionState StoreJson::fromJson(const Json& document) {
    const Where at;
    object(document, at);
    // Starts from the fresh state only for the record's shape; every required field is read.
    CollectionState s = CollectionState::empty();
    s.pictures = need(document, at, "pictures",
                      [](const Json& j, const Where& w) { return readList(j, w, readPicture); });
    s.extras = need(document, at, "extras",
                    [](const Json& j, const Where& w) { return readList(j, w, readDirection); });
    s.selected = need(document, at, "selected", readSet);
    s.removed = maybe(document, at, "removed",
                      [](const Json& j, const Where& w) { return readList(j, w, readRemoved); });
    s.current = need(document, at, "current", readText);
    s.lastSet = maybe(document, at, "lastSet", readText);
    s.usedPictures = need(document, at, "usedPictures", readTexts);
    s.usedDirections = need(document, at, "usedDirections", readTexts);
    s.lastVariation = maybe(document, at, "lastVariation", readInteger);
    s.trail = maybe(document, at, "trail", readTrail);
    s.preferences = need(document, at, "preferences", readPreferences);
    s.charges = maybe(document, at, "charges",
                      [](const Json& j, const Where& w) { return readList(j, w, readCost); });
    s.pendingBatch = maybe(document, at, "pendingBatch", readBatch);
    s.batchAttempt = maybe(document, at, "batchAttempt", readText);
    return s;
}

CollectionState StoreJson::decode(const QByteArray& bytes) {
    if (!JsonNesting::within(bytes))
        throw StoreFormatError(QStringLiteral("document: nested deeper than ") +
                               QString::number(JsonNesting::limit) + QStringLiteral(" levels"));
    Json document;
    try {
        document = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& e) {
        throw StoreFormatError(QString::fromUtf8(e.what()));
    }
    return fromJson(document);
}
