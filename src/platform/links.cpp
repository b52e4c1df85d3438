#include "platform/links.h"

#include <QDesktopServices>

namespace {

// Hosts that serve only the pages we link to; a host serving anyone's pages is paired with
// the path of the one project it may show.
struct Allowed {
    const char* host;
    const char* pathPrefix;
};
constexpr Allowed allowedPages[] = {
    {"platform.openai.com", "/"},
    {"aistudio.google.com", "/"},
    {"ai.google.dev", "/"},
    {"github.com", "/AUTOMATIC1111/stable-diffusion-webui/wiki/"},
};

} // namespace

QUrl Links::localServerPage() {
    return QUrl(QStringLiteral("https://github.com/AUTOMATIC1111/stable-diffusion-webui/wiki/API"));
}

bool Links::allowed(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty() ||
        (url.port() != -1 && url.port() != 443))
        return false;
    // Compared in the form the browser will resolve: no dot-segments can climb out of a prefix.
    const QString path = url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyDecoded);
    if (path.contains(QLatin1String("/../")) || path.endsWith(QLatin1String("/..")))
        return false;
    for (const Allowed& page : allowedPages)
        if (url.host() == QLatin1String(page.host) &&
            (path.isEmpty() ? QStringLiteral("/") : path)
                .startsWith(QLatin1String(page.pathPrefix)))
            return true;
    return false;
}

bool Links::open(const QUrl& url) {
    return allowed(url) && QDesktopServices::openUrl(url);
}
