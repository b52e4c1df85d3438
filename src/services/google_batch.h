#pragma once

#include "http_transport.h"

#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// A half-price Google order ("Sparauftrag"): one Gemini image request submitted as a batch of
// one, polled by its operation name until its single inline result can be collected.
namespace GoogleBatch {

// Below 19 MiB, like the direct Gemini request it wraps.
inline constexpr qsizetype bodyLimit = 19'922'944;
// A submit or poll reply must be smaller than 110 MiB.
inline constexpr qsizetype replyLimit = 115'343'360;

// Wraps a Gemini image request into a batch order for the day key (YYYY-MM-DD). The request must
// go to the Google host and carry a JSON object body below the limit; headers and timeout stay.
HttpRequest submit(const HttpRequest& generation, const QString& day);

// The poll of an operation. The name is checked before it becomes part of the URL path.
HttpRequest status(const QString& name, const QString& key);

// The JSON object of a 2xx submit or poll reply below the size limit.
nlohmann::ordered_json reply(const QByteArray& body, int code);

// The first inline generateContent reply of a finished operation, none while it is pending.
std::optional<QByteArray> result(const nlohmann::ordered_json& operation);

} // namespace GoogleBatch
