#pragma once

#include "model/image_provider.h"
#include "model/service_issue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// Every reader of outside input, as one function over raw bytes. A reader may refuse its input
// with the failures it is documented to throw; anything else that escapes, and any broken
// promise about what it returns, ends the process as a finding.
namespace FuzzReaders {

struct Reader {
    const char* name;
    void (*read)(const QByteArray& input);
};

const std::vector<Reader>& all();
// The reader of that name; ends the process when there is none.
const Reader& named(const char* name);

// How an input carries the arguments a reader takes beside its bytes: a few leading bytes,
// then the body. The seed maker builds its inputs with these.
namespace Input {
// A reply with its HTTP status; the status must be one of `statuses`.
inline constexpr int statuses[] = {200, 201, 400, 401, 403, 404, 429, 500};
QByteArray reply(int status, const QByteArray& body);
QByteArray issue(int status, ImageProvider provider, ServiceIssue::Step step,
                 std::optional<quint8> wait, const QByteArray& body);
QByteArray analysis(ImageProvider service, const QByteArray& body);
QByteArray usage(ImageProvider provider, bool analysis, bool batch, GoogleImageModel model,
                 const QByteArray& body);
// What the clipboard offers: MIME types with their data, in order.
QByteArray clipboard(const QList<std::pair<QString, QByteArray>>& offers);
// The types a clipboard input can name; the first byte of each offer picks one.
const QStringList& clipboardTypes();
} // namespace Input

} // namespace FuzzReaders
