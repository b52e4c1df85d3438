/*
 * Writes a CollectionState as JSON text and reads it back, with both directions driven by the
 * Fields tables. `encode` hands the state to `write`, which recurses through records, lists and
 * optionals and appends each piece to one string through Out. `decode` checks the nesting depth,
 * parses the bytes and passes the tree to `fromJson`, where `readRecord` and `read` recurse the
 * same way and carry a Where chain that names the place of a fault. The first fault throws
 * StoreFormatError, so a caller gets a complete state or none.
 */
#include "store_json.h"

#include "json_nesting.h"

#include <QSet>
#include <QStringEncoder>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <tuple>
#include <type_traits>

using Json = nlohmann::ordered_json;

namespace {

// ---- the records' fields ----------------------------------------------------------------------

// One field of a record: its JSON key and its member. Each record has one list of them, in the
// order the store lays the fields out; the writer and the reader both walk it, so the two can't
// disagree on a key, a type or whether a field is optional.
template <typename R, typename T> struct Field {
    // Written between the quotes as it stands, so it must need no JSON escaping. The reader looks
    // up the same text and shows it in the place of a fault.
    const char* key;
    T R::*member;
};
template <typename R, typename T> Field(const char*, T R::*) -> Field<R, T>;

// Each record specialises it with its `list`; anything else is a plain value.
template <typename R> struct Fields {};
template <typename R> constexpr bool isRecord = requires {
    Fields<R>::list;
};

// The list is a tuple because fields with different member types are different Field types. Its
// order decides the order in the written text but not what the reader accepts, since each key is
// looked up by name.
template <> struct Fields<Bildprofil> {
    static constexpr std::tuple list{
        Field{"summary", &Bildprofil::summary},
        Field{"category", &Bildprofil::category},
        Field{"ideas", &Bildprofil::ideas},
        Field{"detailed", &Bildprofil::detailed},
    };
};

// A new member is stored once it has an entry here. Unless it is a std::optional, documents
// written without it are refused with "missing required key"; renaming the key of a required field
// does the same to documents that hold the old name.
template <> struct Fields<Picture> {
    static constexpr std::tuple list{
        Field{"id", &Picture::id},
        Field{"title", &Picture::title},
        Field{"credit", &Picture::credit},
        Field{"file", &Picture::file},
        Field{"group", &Picture::group},
        Field{"type", &Picture::type},
        Field{"loved", &Picture::loved},
        Field{"rotate", &Picture::rotate},
        Field{"date", &Picture::date},
        Field{"styleID", &Picture::styleID},
        Field{"sceneID", &Picture::sceneID},
        Field{"renamed", &Picture::renamed},
        Field{"generatedWith", &Picture::generatedWith},
        Field{"importHash", &Picture::importHash},
        Field{"profile", &Picture::profile},
        Field{"disliked", &Picture::disliked},
        Field{"skipInCollections", &Picture::skipInCollections},
    };
};

template <> struct Fields<Direction> {
    static constexpr std::tuple list{
        Field{"id", &Direction::id},         Field{"group", &Direction::group},
        Field{"name", &Direction::name},     Field{"detail", &Direction::detail},
        Field{"prompt", &Direction::prompt}, Field{"reference", &Direction::reference},
        Field{"cover", &Direction::cover},   Field{"custom", &Direction::custom},
    };
};

template <> struct Fields<SceneIdea> {
    static constexpr std::tuple list{
        Field{"id", &SceneIdea::id},
        Field{"title", &SceneIdea::title},
        Field{"detail", &SceneIdea::detail},
    };
};

template <> struct Fields<CostEntry> {
    static constexpr std::tuple list{
        Field{"id", &CostEntry::id},
        Field{"month", &CostEntry::month},
        Field{"amount", &CostEntry::amount},
        Field{"model", &CostEntry::model},
        Field{"estimated", &CostEntry::estimated},
    };
};

template <> struct Fields<RemovedPicture> {
    static constexpr std::tuple list{
        Field{"picture", &RemovedPicture::picture},
        Field{"index", &RemovedPicture::index},
        Field{"wasSource", &RemovedPicture::wasSource},
    };
};

template <> struct Fields<PictureTrail> {
    static constexpr std::tuple list{
        Field{"ids", &PictureTrail::ids},
        Field{"index", &PictureTrail::index},
    };
};

template <> struct Fields<BatchOrder> {
    static constexpr std::tuple list{
        Field{"name", &BatchOrder::name},         Field{"sourceID", &BatchOrder::sourceID},
        Field{"target", &BatchOrder::target},     Field{"model", &BatchOrder::model},
        Field{"scene", &BatchOrder::scene},       Field{"charge", &BatchOrder::charge},
        Field{"resultID", &BatchOrder::resultID}, Field{"failed", &BatchOrder::failed},
    };
};

// Dropping an entry still lets documents with that key load, since keys outside the table are not
// looked up, but the value is gone after the next `encode`.
template <> struct Fields<Preferences> {
    static constexpr std::tuple list{
        Field{"daily", &Preferences::daily},
        Field{"minute", &Preferences::minute},
        Field{"mode", &Preferences::mode},
        Field{"instant", &Preferences::instant},
        Field{"screens", &Preferences::screens},
        Field{"definition", &Preferences::definition},
        Field{"highQuality", &Preferences::highQuality},
        Field{"hasKey", &Preferences::hasKey},
        Field{"hasGoogleKey", &Preferences::hasGoogleKey},
        Field{"selectedProvider", &Preferences::selectedProvider},
        Field{"model", &Preferences::model},
        Field{"lastRun", &Preferences::lastRun},
        Field{"resumeDay", &Preferences::resumeDay},
        Field{"showEmptyAlbums", &Preferences::showEmptyAlbums},
        Field{"sourceIDs", &Preferences::sourceIDs},
        Field{"allowDailyArtwork", &Preferences::allowDailyArtwork},
        Field{"categories", &Preferences::categories},
        Field{"collectionPlayback", &Preferences::collectionPlayback},
        Field{"darkAppearance", &Preferences::darkAppearance},
        Field{"categoriesBeforeMonth", &Preferences::categoriesBeforeMonth},
        Field{"untilMonth", &Preferences::untilMonth},
        Field{"monthlyCap", &Preferences::monthlyCap},
        Field{"batchEnabled", &Preferences::batchEnabled},
        Field{"googleFlash", &Preferences::googleFlash},
        Field{"googleChoice", &Preferences::googleChoice},
        Field{"autoAnalysis", &Preferences::autoAnalysis},
        Field{"nextIsAI", &Preferences::nextIsAI},
    };
};

template <> struct Fields<CollectionState> {
    static constexpr std::tuple list{
        Field{"pictures", &CollectionState::pictures},
        Field{"extras", &CollectionState::extras},
        Field{"selected", &CollectionState::selected},
        Field{"removed", &CollectionState::removed},
        Field{"current", &CollectionState::current},
        Field{"lastSet", &CollectionState::lastSet},
        Field{"usedPictures", &CollectionState::usedPictures},
        Field{"usedDirections", &CollectionState::usedDirections},
        Field{"lastVariation", &CollectionState::lastVariation},
        Field{"trail", &CollectionState::trail},
        Field{"preferences", &CollectionState::preferences},
        Field{"charges", &CollectionState::charges},
        Field{"pendingBatch", &CollectionState::pendingBatch},
        Field{"batchAttempt", &CollectionState::batchAttempt},
    };
};

template <typename T> constexpr bool isOptional = false;
template <typename T> constexpr bool isOptional<std::optional<T>> = true;
// Matches QList alone, which is why `write` and `read` test for TextSet separately.
template <typename T> constexpr bool isList = false;
template <typename T> constexpr bool isList<QList<T>> = true;

// Calls `visit(field)` for each field of R, in order.
template <typename R, typename Visit> void eachField(Visit&& visit) {
    // The comma fold runs the visitor field by field in tuple order. A return inside the visitor
    // leaves just that one call, which is how `write` skips an empty optional and goes on with the
    // next field.
    std::apply([&](const auto&... field) { (visit(field), ...); }, Fields<R>::list);
}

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
        // The comma goes before the name, not after the value, so a field that is skipped leaves
        // no stray comma behind.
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
        // Room for the longest qint64, -9223372036854775808 with 20 characters. to_chars adds no
        // terminating zero, hence the append up to `end`.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        s.append(digits, end);
    }
    // nlohmann formats the number so that it reads back as the same double, and a whole value
    // keeps a fraction, as in 5.0. NaN and infinity come out as null.
    void value(double number) { s += Json(number).dump(); }
    // Gives the 36-character form with hyphens that `readUuid` demands; with braces it would have
    // 38 characters and be refused.
    void value(const QUuid& id) { value(id.toString(QUuid::WithoutBraces).toUpper()); }
    void value(const QString& text) {
        s += '"';
        const std::size_t start = s.size();
        // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair, which is two
        // units, needs four, so the encoder has room to write straight into the string. For "a€"
        // the string grows by 6 bytes, 4 are used, and the second resize cuts off the other 2.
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
        // The cast matters where char is signed: bytes of 0x80 and above, the parts of multi-byte
        // UTF-8 characters, would be negative there and count as control characters.
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    }

    void escapeFrom(std::size_t start) {
        // Escaping makes the text longer, so the raw bytes are copied out, cut off the string and
        // appended again one by one. The opening quote lies before `start` and stays.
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
                    // Control characters without a short form get four hex digits in lower case:
                    // 0x1f gives 1 and f after the fixed 00.
                    s += hex[(c >> 4) & 0xF];
                    s += hex[c & 0xF];
                } else {
                    s += c;
                }
            }
        }
    }

    std::string& s;
    // True right after an opening bracket, when the next item takes no comma. One flag serves
    // every depth, because closing a container sets it to false: the enclosing one then holds at
    // least this item. In [[1],[2]] the first inner close leaves it false, so the second inner
    // list gets its comma.
    bool first = true;
};

// Picks the form by type at compile time and recurses for elements and members. Enumerations
// become their stored text; a type that matches none of the branches must be accepted by an
// overload of Out::value, or the code does not compile.
template <typename T> void write(Out& out, const T& value) {
    if constexpr (std::is_enum_v<T>) {
        out.value(storedValue(value));
    } else if constexpr (isList<T> || std::is_same_v<T, TextSet>) {
        out.openList();
        for (const auto& element : value) {
            out.item();
            write(out, element);
        }
        out.closeList();
    } else if constexpr (isRecord<T>) {
        out.open();
        eachField<T>([&](const auto& field) {
            const auto& member = value.*field.member;
            if constexpr (isOptional<std::remove_cvref_t<decltype(member)>>) {
                if (!member) // an empty optional is left out
                    return;
                out.key(field.key);
                write(out, *member);
            } else {
                out.key(field.key);
                write(out, member);
            }
        });
        out.close();
    } else {
        out.value(value);
    }
}

// ---- reading ----------------------------------------------------------------------------------

// The place of a value in the document, kept on the stack and spelled out only on failure.
struct Where {
    // Each link points at a Where on the stack of a calling reader, so a chain is valid only while
    // those calls are running and must not be stored.
    const Where* parent = nullptr;
    const char* key = nullptr;
    std::size_t index = 0;
};

QString spell(const Where& at) {
    // The parent is spelled first, so the text grows from the root: pictures, then pictures[3],
    // then pictures[3].type. The root itself adds nothing, so the first key gets no dot.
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

// Marked noreturn because readers such as `readInteger` and `readEnum` end in this call without
// returning a value. The root spells as empty text and is shown as "document".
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
        // The parser gives non-negative whole numbers this type. 9223372036854775807 passes, and
        // 9223372036854775808 is refused before the cast could turn it negative.
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            fail(at, "whole number out of the 64-bit range");
        return static_cast<qint64>(value);
    }
    case Json::value_t::number_float: {
        // The parser hands integers beyond 64 bits over as floating point; anything else with a
        // fraction or an exponent is no whole number, even "5.0": rounding would change it.
        const double value = std::fabs(json.get<double>());
        // Both ways throw; the test picks the wording. The bound is 2 to the power of 63:
        // 18446744073709551616 is whole and above it, so it is out of range, while 5.0 and 0.5 get
        // the second message. Because of fabs, large negative numbers are judged the same way.
        if (value == std::trunc(value) && value >= 9223372036854775808.0)
            fail(at, "whole number out of the 64-bit range");
        fail(at, "expected a whole number, found a number with a fraction or an exponent");
    }
    default:
        mismatch(at, "a whole number", json);
    }
}

double readDate(const Json& json, const Where& at) {
    // Each of the parser's number types is accepted, so 700000000 without a fraction reads as well
    // as 700000000.5.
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
    // The form is checked here because QUuid::fromString also takes other forms and answers bad
    // text with a null UUID instead of an error. 36 is 32 hex digits plus the hyphens at 8, 13, 18
    // and 23; a wrong length skips the loop. Upper and lower case both pass.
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
    // The element type is whatever `read` returns; the call inside decltype is not executed.
    QList<decltype(read(json, at))> list;
    list.reserve(static_cast<qsizetype>(json.size()));
    std::size_t index = 0;
    for (const Json& element : json) {
        list.append(read(element, Where{&at, nullptr, index}));
        ++index;
    }
    return list;
}

TextSet readSet(const Json& json, const Where& at) {
    if (!json.is_array())
        mismatch(at, "an array", json);
    TextSet set;
    // Counts the elements of the array rather than the size of the set, so a fault names the
    // position in the document even if the set holds fewer.
    std::size_t index = 0;
    for (const Json& element : json) {
        set.insert(readText(element, Where{&at, nullptr, index}));
        ++index;
    }
    return set;
}

template <typename T> T read(const Json& json, const Where& at);

template <typename T> T readRecord(const Json& json, const Where& at) {
    object(json, at);
    T record;
    // Walks the table, not the document, so keys outside the table are passed over. It also fixes
    // which fault is reported: of two bad fields, the one listed first in the table.
    eachField<T>([&](const auto& field) {
        auto& member = record.*field.member;
        using Member = std::remove_cvref_t<decltype(member)>;
        const Where here{&at, field.key, 0};
        const auto found = json.find(field.key);
        if constexpr (isOptional<Member>) {
            // A missing key and null both give no value.
            if (found == json.end() || found->is_null())
                member.reset();
            else
                member = read<typename Member::value_type>(*found, here);
        } else {
            if (found == json.end())
                fail(here, "missing required key");
            if (found->is_null())
                fail(here, "null in a required field");
            member = read<Member>(*found, here);
        }
    });
    return record;
}

// Selects the reader by the exact type. An int member, for example, matches no branch, falls
// through to `readRecord` and does not compile for lack of a Fields list, so whole numbers must be
// qint64.
template <typename T> T read(const Json& json, const Where& at) {
    if constexpr (std::is_same_v<T, bool>)
        return readBool(json, at);
    else if constexpr (std::is_same_v<T, qint64>)
        return readInteger(json, at);
    else if constexpr (std::is_same_v<T, double>)
        return readDate(json, at);
    else if constexpr (std::is_same_v<T, QString>)
        return readText(json, at);
    else if constexpr (std::is_same_v<T, QUuid>)
        return readUuid(json, at);
    else if constexpr (std::is_same_v<T, TextSet>)
        return readSet(json, at);
    else if constexpr (std::is_enum_v<T>)
        return readEnum<T>(json, at);
    else if constexpr (isList<T>)
        return readList(json, at, read<typename T::value_type>);
    else
        return readRecord<T>(json, at);
}

} // namespace

QByteArray StoreJson::encode(const CollectionState& state) {
    std::string text;
    // A starting size that saves reallocations, not a limit: 100 pictures reserve 55296 bytes, and
    // the string grows beyond that if needed.
    text.reserve(4096 + static_cast<std::size_t>(state.pictures.size()) * 512);
    Out out(text);
    write(out, state);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

CollectionState StoreJson::fromJson(const Json& document) {
    CollectionState state = readRecord<CollectionState>(document, Where{});
    // A library repeats its few collection names many times: the pictures of one collection
    // share one copy of its name, which also lets a walk over them tell names apart by address.
    QSet<QString> groups;
    for (Picture& picture : state.pictures) {
        // With the groups Neon, Retro, Neon, the third picture takes over the first one's string.
        // QString shares its data by reference count, so the names live on in the pictures after
        // the set is gone.
        const auto found = groups.constFind(picture.group);
        if (found == groups.cend())
            groups.insert(picture.group);
        else
            picture.group = *found;
    }
    return state;
}

CollectionState StoreJson::decode(const QByteArray& bytes) {
    // Comes before the parse, so text nested beyond the limit is refused without building a tree.
    if (!JsonNesting::within(bytes))
        throw StoreFormatError(QStringLiteral("document: nested deeper than ") +
                               QString::number(JsonNesting::limit) + QStringLiteral(" levels"));
    Json document;
    // Turns the library's exceptions, such as the one for empty or cut-off input, into the type
    // callers expect. `fromJson` stays outside the block, since it throws StoreFormatError itself.
    try {
        document = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& e) {
        throw StoreFormatError(QString::fromUtf8(e.what()));
    }
    return fromJson(document);
}
