#pragma once

#include "http_transport.h"
#include "model/collection_state.h"
#include "model/image_provider.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// Picture analysis: a language model of OpenAI or Google turns one picture into a profile with a
// German collection name, a short description and scene ideas.
namespace ProfileAPI {

inline constexpr int outputTokens = 1450;
inline constexpr qsizetype replyLimit = 2'000'000;
inline constexpr const char googleModel[] = "gemini-3.1-flash-lite";
inline constexpr const char openAIModel[] = "gpt-5.4-mini";

// The German instruction text, built once.
const QString& instructions();

// The service address: Google's generateContent for the analysis model, else OpenAI's chat
// completions.
QUrl address(ImageProvider service);

// The analysis request for a picture in any readable format. The key is checked first; the
// picture travels as a JPEG of at most 960 pixels on its longer side.
HttpRequest request(const QByteArray& picture, ImageProvider service, const QString& key);

// The profile in a 2xx reply of the same service. Every defect of the reply or of the model's
// answer ends in one NoteError.
Bildprofil parse(const QByteArray& body, ImageProvider service);

} // namespace ProfileAPI
