#pragma once

#include "http_transport.h"
#include "model/art_input.h"
#include "model/collection_state.h"
#include "model/files.h"
#include "model/preferences.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

#include <chrono>
#include <optional>

// The entry points of the image services: the one HTTP sender, the dispatch of a planned
// creation to its service, and the OpenAI image client.
namespace ImageAPI {

// Test-only sender setting: production always uses the defaults.
struct SendLimits {
    // The whole exchange may last the request's timeout, but never less than this.
    std::chrono::milliseconds minimumTotal{std::chrono::seconds(600)};
};

// How long the whole exchange may last for a request with this idle limit.
std::chrono::milliseconds totalLimit(std::chrono::milliseconds timeout,
                                     const SendLimits& limits = {});

// A Retry-After value as seconds: a decimal integer with an optional sign, kept only within
// 1 to 86400. Dates, spaces and overflow give none.
std::optional<int> retryAfter(const QByteArray& value);

// The kind of a failed exchange. Only a failure that proves nothing left the machine is
// offline, refused or host-not-found: the gateway settles those to nothing.
TransportError::Kind failureKind(QNetworkReply::NetworkError error);

// Performs one request on a manager of its own: no cache, no cookies, no credentials, no
// redirect ever followed, no proxy for 127.0.0.1. Throws TransportError when no complete reply
// arrives, and the reader's failure of the request's limit as soon as a 2xx reply passes it; an
// HTTP error status is a reply.
QCoro::Task<HttpReply> send(HttpRequest request, SendLimits limits = {});

// One planned creation as a ready request for the service that must make it: checks the guide,
// the mix and the extra references, and re-encodes the pictures that travel along.
HttpRequest makeRequest(const Direction& direction, const ArtInput& input, int index,
                        const Preferences& prefs, double ratio, const Files& files,
                        const QString& key);

// The OpenAI image request (an edit with a reference, else a generation); Google goes to
// GeminiImages::request, the local server is refused. `boundary` fixes the multipart boundary;
// empty means a fresh one.
HttpRequest request(const QString& key, const QString& text,
                    const std::optional<QByteArray>& reference, const Preferences& prefs,
                    double ratio, const QString& boundary = {});

// The image bytes of an OpenAI reply, ready to store, or a NoteError per status and content.
QByteArray parse(const QByteArray& body, int code);
// The same before the picture check: the decoded bytes the reply carries.
QByteArray imageData(const QByteArray& body, int code);

} // namespace ImageAPI

// The sender as the application's transport.
class NetworkTransport : public HttpTransport {
public:
    QCoro::Task<HttpReply> send(HttpRequest request) override;
};
