#pragma once

#include "http_transport.h"
#include "model/preferences.h"

#include <QByteArray>
#include <QUrl>

class Files;
struct ArtInput;

// The Draw Things server on this computer: image to image, no key, no account, no cost. Its
// address is fixed; nothing a user, a file or a reply holds can change where a request goes.
namespace LocalImages {

// The largest reply read: just below 100 MiB.
inline constexpr qsizetype replyLimit = 104'857'599;

// http://127.0.0.1:7860/sdapi/v1/img2img
const QUrl& gateway();

// The image-to-image request for the form's guide, prompt and rendition at the screen's ratio.
HttpRequest request(const ArtInput& input, const Files& files, double ratio);

// The picture of a 2xx reply, as it is stored.
QByteArray parse(const QByteArray& body, int code);

} // namespace LocalImages
