#pragma once

#include "http_transport.h"
#include "model/preferences.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The Gemini image client (the aspect-ratio choice lives with the preferences).
namespace GeminiImages {

// Put in front of the prompt when extra reference pictures travel without a mix.
extern const char guidance[];

// A generateContent request for the effective Google model. Examples and mixes are only for
// Nano Banana 3 with a reference and at most two examples.
HttpRequest request(const QString& key, const QString& text,
                    const std::optional<QByteArray>& reference, const Preferences& prefs,
                    double ratio, const QList<QByteArray>& examples, bool mix);

// The image bytes of a reply, ready to store, or a NoteError per status and content.
QByteArray parse(const QByteArray& body, int code);
// The same before the picture check: the decoded bytes the reply carries.
QByteArray imageData(const QByteArray& body, int code);

} // namespace GeminiImages
