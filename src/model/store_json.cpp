#include "store_json.h"

#include <cmath>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {

// ---- writing ----------------------------------------------------------------------------------

std::string utf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string uuidText(const QUuid& id) {
    return utf8(id.toString(QUuid::WithoutBraces).toUpper());
}

// Appends without the key search of operator[]: every key is written once, in field order.
class Writer {
public:
    Writer() : json(Json::object()), fields(json.get_ref<Json::object_t&>()) {}

    template <typename T> Writer& put(const char* key, T&& value) {
        fields.emplace_back(key, Json(std::forward<T>(value)));
        return *this;
    }
    template <typename T> Writer& maybe(const char* key, const std::optional<T>& value) {
        if (value)
            put(key, *value);
        return *this;
    }
    Json done() { return std::move(json); }

private:
    Json json;
    Json::object_t& fields;
};

Json toJson(const Bildprofil& profile);
Json toJson(const Picture& p);
Json toJson(const Direction& d);
Json toJson(const SceneIdea& idea);
Json toJson(const CostEntry& entry);
Json toJson(const RemovedPicture& removed);
Json toJson(const PictureTrail& trail);
Json toJson(const BatchOrder& order);

Json toJson(const QString& text) {
    return utf8(text);
}
Json toJson(qint64 value) {
    return static_cast<std::int64_t>(value);
}

template <typename E> Json enumJson(E value) {
    return utf8(storedValue(value));
}

Json toJson(const QList<QString>& list) {
    Json array = Json::array();
    auto& items = array.get_ref<Json::array_t&>();
    items.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& text : list)
        items.emplace_back(utf8(text));
    return array;
}

Json toJson(const TextSet& set) {
    Json array = Json::array();
    auto& items = array.get_ref<Json::array_t&>();
    items.reserve(set.size());
    for (const QString& text : set)
        items.emplace_back(utf8(text));
    return array;
}

template <typename T> Json listJson(const QList<T>& list) {
    Json array = Json::array();
    auto& items = array.get_ref<Json::array_t&>();
    items.reserve(static_cast<std::size_t>(list.size()));
    for (const T& element : list)
        items.emplace_back(toJson(element));
    return array;
}

template <typename T> std::optional<Json> optionalJson(const std::optional<T>& value) {
    if (!value)
        return std::nullopt;
    return toJson(*value);
}

template <typename E> std::optional<Json> optionalEnum(const std::optional<E>& value) {
    if (!value)
        return std::nullopt;
    return enumJson(*value);
}

Json toJson(const Bildprofil& profile) {
    return Writer()
        .put("summary", toJson(profile.summary))
        .put("category", toJson(profile.category))
        .put("ideas", toJson(profile.ideas))
        .put("detailed", profile.detailed)
        .done();
}

Json toJson(const Picture& p) {
    return Writer()
        .put("id", toJson(p.id))
        .put("title", toJson(p.title))
        .put("credit", toJson(p.credit))
        .put("file", toJson(p.file))
        .put("group", toJson(p.group))
        .put("type", enumJson(p.type))
        .put("loved", p.loved)
        .put("rotate", p.rotate)
        .put("date", p.date)
        .maybe("styleID", optionalJson(p.styleID))
        .maybe("sceneID", optionalJson(p.sceneID))
        .maybe("renamed", p.renamed)
        .maybe("generatedWith", optionalJson(p.generatedWith))
        .maybe("importHash", optionalJson(p.importHash))
        .maybe("profile", optionalJson(p.profile))
        .maybe("disliked", p.disliked)
        .maybe("skipInCollections", p.skipInCollections)
        .done();
}

Json toJson(const Direction& d) {
    return Writer()
        .put("id", toJson(d.id))
        .put("group", toJson(d.group))
        .put("name", toJson(d.name))
        .put("detail", toJson(d.detail))
        .put("prompt", toJson(d.prompt))
        .maybe("reference", optionalJson(d.reference))
        .maybe("cover", optionalJson(d.cover))
        .put("custom", d.custom)
        .done();
}

Json toJson(const SceneIdea& idea) {
    return Writer()
        .put("id", toJson(idea.id))
        .put("title", toJson(idea.title))
        .put("detail", toJson(idea.detail))
        .done();
}

Json toJson(const CostEntry& entry) {
    return Writer()
        .put("id", uuidText(entry.id))
        .put("month", toJson(entry.month))
        .put("amount", toJson(entry.amount))
        .put("model", toJson(entry.model))
        .put("estimated", entry.estimated)
        .done();
}

Json toJson(const RemovedPicture& removed) {
    return Writer()
        .put("picture", toJson(removed.picture))
        .put("index", toJson(removed.index))
        .put("wasSource", removed.wasSource)
        .done();
}

Json toJson(const PictureTrail& trail) {
    return Writer().put("ids", toJson(trail.ids)).put("index", toJson(trail.index)).done();
}

Json toJson(const BatchOrder& order) {
    std::optional<Json> charge;
    if (order.charge)
        charge = uuidText(*order.charge);
    return Writer()
        .put("name", toJson(order.name))
        .put("sourceID", toJson(order.sourceID))
        .put("target", toJson(order.target))
        .put("model", toJson(order.model))
        .maybe("scene", optionalJson(order.scene))
        .maybe("charge", charge)
        .maybe("resultID", optionalJson(order.resultID))
        .maybe("failed", order.failed)
        .done();
}

Json toJson(const Preferences& p) {
    return Writer()
        .put("daily", p.daily)
        .put("minute", toJson(p.minute))
        .put("mode", enumJson(p.mode))
        .put("instant", p.instant)
        .put("screens", p.screens)
        .put("definition", enumJson(p.definition))
        .put("highQuality", p.highQuality)
        .put("hasKey", p.hasKey)
        .maybe("hasGoogleKey", p.hasGoogleKey)
        .maybe("selectedProvider", optionalEnum(p.selectedProvider))
        .put("model", toJson(p.model))
        .maybe("lastRun", optionalJson(p.lastRun))
        .maybe("resumeDay", optionalJson(p.resumeDay))
        .maybe("showEmptyAlbums", p.showEmptyAlbums)
        .maybe("sourceIDs", optionalJson(p.sourceIDs))
        .maybe("allowDailyArtwork", p.allowDailyArtwork)
        .maybe("categories", optionalJson(p.categories))
        .maybe("collectionPlayback", p.collectionPlayback)
        .maybe("darkAppearance", p.darkAppearance)
        .maybe("categoriesBeforeMonth", optionalJson(p.categoriesBeforeMonth))
        .maybe("untilMonth", optionalJson(p.untilMonth))
        .maybe("monthlyCap", optionalJson(p.monthlyCap))
        .maybe("batchEnabled", p.batchEnabled)
        .maybe("googleFlash", p.googleFlash)
        .maybe("googleChoice", optionalEnum(p.googleChoice))
        .maybe("autoAnalysis", optionalEnum(p.autoAnalysis))
        .put("nextIsAI", p.nextIsAI)
        .done();
}

std::optional<Json> optionalList(const auto& list) {
    if (!list)
        return std::nullopt;
    return listJson(*list);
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

Json StoreJson::toJson(const CollectionState& s) {
    return Writer()
        .put("pictures", listJson(s.pictures))
        .put("extras", listJson(s.extras))
        .put("selected", ::toJson(s.selected))
        .maybe("removed", optionalList(s.removed))
        .put("current", ::toJson(s.current))
        .maybe("lastSet", optionalJson(s.lastSet))
        .put("usedPictures", ::toJson(s.usedPictures))
        .put("usedDirections", ::toJson(s.usedDirections))
        .maybe("lastVariation", optionalJson(s.lastVariation))
        .maybe("trail", optionalJson(s.trail))
        .put("preferences", ::toJson(s.preferences))
        .maybe("charges", optionalList(s.charges))
        .maybe("pendingBatch", optionalJson(s.pendingBatch))
        .maybe("batchAttempt", optionalJson(s.batchAttempt))
        .done();
}

QByteArray StoreJson::encode(const CollectionState& state) {
    const std::string text = toJson(state).dump();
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
    Json document;
    try {
        document = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& e) {
        throw StoreFormatError(QString::fromUtf8(e.what()));
    }
    return fromJson(document);
}
