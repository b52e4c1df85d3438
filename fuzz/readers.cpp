/*
 * Turns raw fuzzer bytes into calls of the application's parsers and checks what they return.
 * Where a parser takes more than a body, a few leading bytes are split off and mapped to a status,
 * provider or flags, and the rest is passed on. Documented exceptions end a run quietly, while a
 * failed check aborts the process. The Input functions build the same layouts in the other
 * direction, so a change to a layout has to be made on both sides. Readers are found through one
 * table, by name.
 */
#include "readers.h"

#include "model/clipboard_image.h"
#include "model/errors.h"
#include "model/photo.h"
#include "model/store_json.h"
#include "services/gemini_images.h"
#include "services/google_batch.h"
#include "services/image_api.h"
#include "services/local_images.h"
#include "services/pricing.h"
#include "services/profile_api.h"

#include <QMimeData>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using FuzzReaders::Input::statuses;

// Aborts instead of throwing, so that refusing() can't swallow a failed check and libFuzzer sees a
// crash. Being noreturn, it can also end a function that has no value left to return, as in
// statusByte().
[[noreturn]] void broken(const char* promise) {
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}

void require(bool holds, const char* promise) {
    if (!holds)
        broken(promise);
}

// Runs a reader; its documented refusals are fine, anything else escapes to libFuzzer.
template <typename Read> void refusing(Read&& read) {
    // Only these exception types are absorbed. The callers place their checks on the result inside
    // the same call, so a refusal skips them.
    try {
        read();
    } catch (const NoteError&) {
    } catch (const SystemError&) { // StoreFormatError too
    } catch (const ServiceIssue&) {
    }
}

// Splits `count` leading bytes off the input; none when it is shorter.
std::optional<std::pair<QByteArray, QByteArray>> header(const QByteArray& input, int count) {
    // An input of exactly `count` bytes is accepted and gives an empty body.
    if (input.size() < count)
        return std::nullopt;
    return std::pair{input.left(count), input.mid(count)};
}

int statusOf(char byte) {
    // The cast to unsigned matters where char is signed: byte 0xFF must count as 255, not -1, to
    // give a valid index. With eight statuses, 255 % 8 = 7 picks 500, and 9 % 8 = 1 picks 201.
    return statuses[static_cast<quint8>(byte) % std::size(statuses)];
}

// The inverse of statusOf() for listed statuses: 429 is at index 6, and byte 6 reads back as 429.
// An unlisted status aborts.
char statusByte(int status) {
    for (size_t i = 0; i < std::size(statuses); ++i)
        if (statuses[i] == status)
            return static_cast<char>(i);
    broken("a status of the table");
}

// Folds a byte into the values 0 to count - 1, so with a count of 3 the byte 5 gives 2. The count
// has to follow the enum when enumerators are added, or the new ones are not reached.
template <typename Enum> Enum pick(char byte, int count) {
    return static_cast<Enum>(static_cast<quint8>(byte) % count);
}

// What every reply reader hands on for storing: PNG or JPEG within the file limit.
void checkStorable(const QByteArray& bytes) {
    require(Photo::hasPngSignature(bytes) || Photo::hasJpegSignature(bytes),
            "a stored picture is PNG or JPEG");
    require(bytes.size() <= Photo::fileLimit, "a stored picture fits the file limit");
}

void readStore(const QByteArray& input) {
    refusing([&] {
        const CollectionState state = StoreJson::decode(input);
        // What was read is written and read back as the same collection, byte for byte.
        const QByteArray written = StoreJson::encode(state);
        // Compares the second reading with the first state, not with the input, since accepted
        // input may be laid out differently from what encode() writes.
        const CollectionState again = StoreJson::decode(written);
        require(again == state, "a read store survives writing and reading");
        require(StoreJson::encode(again) == written, "a written store is written the same again");
    });
}

void decodePhoto(const QByteArray& input) {
    refusing([&] {
        // 400 is the longest edge asked for, and the check below holds the decoder to it on both
        // sides.
        const QImage image = Photo::decode(input, 400, Photo::fileLimit);
        require(!image.isNull(), "a decoded picture has pixels");
        require(qMax(image.width(), image.height()) <= 400, "a decoded picture keeps to the edge");
    });
}

void checkGenerated(const QByteArray& input) {
    refusing([&] { checkStorable(Photo::generated(input)); });
}

void readClipboard(const QByteArray& input) {
    QMimeData mime;
    const QStringList& types = FuzzReaders::Input::clipboardTypes();
    // Each offer is a type byte, a two-byte length with the low byte first, then the data. Length
    // bytes 5 and 1 mean 5 + 256 = 261. A length beyond the end is cut to what remains, and one or
    // two leftover bytes are ignored. Since `at` grows by at least 3, the loop ends.
    for (qsizetype at = 0; at + 3 <= input.size();) {
        const auto* head = reinterpret_cast<const quint8*>(input.constData() + at);
        const QString& type = types.at(head[0] % types.size());
        const qsizetype length = qMin<qsizetype>(head[1] | head[2] << 8, input.size() - at - 3);
        mime.setData(type, input.mid(at + 3, length));
        at += 3 + length;
    }
    // Runs outside refusing(): an exception from reading the clipboard counts as a finding.
    const std::optional<ClipboardImage::Source> source = ClipboardImage::read(mime);
    if (!source)
        return;
    if (source->kind == ClipboardImage::Source::Kind::file)
        require(source->file.isLocalFile(), "a clipboard file is a local file");
    else
        require(!source->data.isEmpty(), "clipboard data is not empty");
}

void classifyIssue(const QByteArray& input) {
    const auto parts = header(input, 4);
    if (!parts)
        return;
    const QByteArray& head = parts->first;
    // A zero byte stands for no wait, so an input can carry waits of 1 to 255 but not a wait of 0.
    const std::optional<int> wait =
        head[3] == 0 ? std::nullopt : std::optional<int>(static_cast<quint8>(head[3]));
    const ServiceIssue issue =
        ServiceIssue::from(parts->second, statusOf(head[0]), pick<ImageProvider>(head[1], 3),
                           pick<ServiceIssue::Step>(head[2], 3), wait);
    require(!issue.errorDescription().isEmpty(), "an issue has a text");
    if (const std::optional<QUrl> help = issue.helpURL())
        require(help->scheme() == QStringLiteral("https"), "help pages are https");
}

// A reader of (body, status) that returns the picture to store.
template <QByteArray (*parse)(const QByteArray&, int)> void readPictureReply(const QByteArray& input) {
    const auto parts = header(input, 1);
    if (!parts)
        return;
    refusing([&] { checkStorable(parse(parts->second, statusOf(parts->first[0]))); });
}

void readBatch(const QByteArray& input) {
    const auto parts = header(input, 1);
    if (!parts)
        return;
    // An order without a result ends here without a check. The inner reply has no status of its
    // own, so it is parsed with 200.
    refusing([&] {
        const nlohmann::ordered_json operation =
            GoogleBatch::reply(parts->second, statusOf(parts->first[0]));
        // A finished order carries a generateContent reply, read like a direct one.
        if (const std::optional<QByteArray> inner = GoogleBatch::result(operation))
            checkStorable(GeminiImages::parse(*inner, 200));
    });
}

void readAnalysis(const QByteArray& input) {
    const auto parts = header(input, 1);
    if (!parts)
        return;
    refusing([&] {
        // A count of 2 limits the provider to the values 0 and 1; the other readers that pick one
        // use 3.
        const Bildprofil profile =
            ProfileAPI::parse(parts->second, pick<ImageProvider>(parts->first[0], 2));
        require(profile.detailed, "an analysed profile is detailed");
    });
}

void readUsage(const QByteArray& input) {
    const auto parts = header(input, 1);
    if (!parts)
        return;
    // One byte holds four arguments: bits 0 and 1 the provider, bit 2 analysis, bit 3 batch, the
    // upper four the model. 0x1D gives provider 1, both flags set and model 1. Provider bits of 3
    // wrap to 0.
    const auto bits = static_cast<quint8>(parts->first[0]);
    const std::optional<qint64> cost =
        Pricing::usage(parts->second, pick<ImageProvider>(static_cast<char>(bits & 3), 3),
                       (bits & 4) != 0, (bits & 8) != 0,
                       pick<GoogleImageModel>(static_cast<char>(bits >> 4), 3));
    if (cost)
        require(*cost >= 0, "a measured cost is not negative");
}

} // namespace

namespace FuzzReaders {

// The names also serve as seed folders and as keys of the seed table, so renaming a reader means
// changing them there too. The static vector keeps references from named() valid until the process
// ends.
const std::vector<Reader>& all() {
    static const std::vector<Reader> readers{
        {"store", readStore},
        {"photo_decode", decodePhoto},
        {"photo_generated", checkGenerated},
        {"clipboard", readClipboard},
        {"service_issue", classifyIssue},
        {"openai_images", readPictureReply<ImageAPI::parse>},
        {"gemini_images", readPictureReply<GeminiImages::parse>},
        {"google_batch", readBatch},
        {"local_images", readPictureReply<LocalImages::parse>},
        {"analysis", readAnalysis},
        {"pricing_usage", readUsage},
    };
    return readers;
}

const Reader& named(const char* name) {
    for (const Reader& reader : all())
        if (std::strcmp(reader.name, name) == 0)
            return reader;
    std::fprintf(stderr, "no reader named %s\n", name);
    std::exit(2);
}

namespace Input {

QByteArray reply(int status, const QByteArray& body) {
    return statusByte(status) + body;
}

QByteArray issue(int status, ImageProvider provider, ServiceIssue::Step step,
                 std::optional<quint8> wait, const QByteArray& body) {
    // The order of these bytes must match the indexes classifyIssue() reads. A wait of 0 comes out
    // the same as none.
    QByteArray out;
    out += statusByte(status);
    out += static_cast<char>(provider);
    out += static_cast<char>(step);
    out += static_cast<char>(wait.value_or(0));
    return out + body;
}

QByteArray analysis(ImageProvider service, const QByteArray& body) {
    return static_cast<char>(service) + body;
}

QByteArray usage(ImageProvider provider, bool analysis, bool batch, GoogleImageModel model,
                 const QByteArray& body) {
    // Provider 1 with analysis and model 2 gives 1 | 4 | 32 = 37, which readUsage() takes apart
    // again. The shift binds tighter than the bitwise or.
    const int bits = static_cast<int>(provider) | (analysis ? 4 : 0) | (batch ? 8 : 0) |
                     static_cast<int>(model) << 4;
    return static_cast<char>(bits) + body;
}

QByteArray clipboard(const QList<std::pair<QString, QByteArray>>& offers) {
    QByteArray out;
    for (const auto& [type, data] : offers) {
        const qsizetype index = clipboardTypes().indexOf(type);
        // Two length bytes carry at most 65535, and a type outside the list has no index, so
        // either case aborts rather than writing a seed that reads back differently. A size of 300
        // is stored as 44 and 1, read as 44 + 256.
        if (index < 0 || data.size() > 0xFFFF)
            broken("a clipboard offer the input can carry");
        out += static_cast<char>(index);
        out += static_cast<char>(data.size() & 0xFF);
        out += static_cast<char>(data.size() >> 8);
        out += data;
    }
    return out;
}

const QStringList& clipboardTypes() {
    // The position in this list is what an input stores. Reordering or extending it gives existing
    // corpus files another meaning, because the reader also takes the type byte modulo the list's
    // size.
    static const QStringList types = QStringList{QStringLiteral("text/uri-list")} +
                                     ClipboardImage::dataTypes() +
                                     QStringList{QStringLiteral("text/plain"),
                                                 QStringLiteral("application/octet-stream")};
    return types;
}

} // namespace Input

} // namespace FuzzReaders
