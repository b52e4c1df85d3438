/*
 * Looks up headers of a request and gives each transport failure a fixed German description,
 * chosen from its kind alone when the error is constructed.
 */
#include "http_transport.h"

// An existing header with an empty value still gives a value; only a missing one gives none.
std::optional<QByteArray> HttpRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

namespace {
QString describe(TransportError::Kind kind) {
    using Kind = TransportError::Kind;
    // There is no default, so a compiler can warn about a new kind without a text; other leaves
    // the switch for the general one.
    switch (kind) {
    case Kind::timedOut:
        return QStringLiteral("Zeitüberschreitung");
    case Kind::offline:
        return QStringLiteral("Keine Netzwerkverbindung");
    case Kind::refused:
        return QStringLiteral("Verbindung abgelehnt");
    case Kind::hostNotFound:
        return QStringLiteral("Server nicht gefunden");
    case Kind::cutOff:
        return QStringLiteral("Verbindung unterbrochen");
    case Kind::secureChannel:
        return QStringLiteral("Sichere Verbindung fehlgeschlagen");
    case Kind::proxy:
        return QStringLiteral("Proxy-Fehler");
    case Kind::cancelled:
        return QStringLiteral("Abgebrochen");
    case Kind::protocol:
        return QStringLiteral("Ungültige Antwort");
    case Kind::other:
        break;
    }
    return QStringLiteral("Netzwerkfehler");
}
} // namespace

TransportError::TransportError(Kind which) : kind(which), description(describe(which)) {}
