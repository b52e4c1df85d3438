#pragma once

#include "stored_value.h"

#include <QUrl>

enum class ImageProvider { openAI, google, local };
enum class GoogleImageModel { three, pro, two };

template <> struct StoredValues<ImageProvider> {
    static constexpr std::array table{
        std::pair{ImageProvider::openAI, "openai"},
        std::pair{ImageProvider::google, "google"},
        std::pair{ImageProvider::local, "local"},
    };
};

template <> struct StoredValues<GoogleImageModel> {
    static constexpr std::array table{
        std::pair{GoogleImageModel::three, "gemini-nano-banana-3"},
        std::pair{GoogleImageModel::pro, "gemini-3-pro-image"},
        std::pair{GoogleImageModel::two, "gemini-3.1-flash-image"},
    };
};

namespace ServiceHosts {
inline constexpr char openAI[] = "api.openai.com";
inline constexpr char google[] = "generativelanguage.googleapis.com";
inline constexpr char openAIKeyPrefix[] = "sk-";
} // namespace ServiceHosts

QString name(ImageProvider provider);
QString title(ImageProvider provider);
QUrl keyPage(ImageProvider provider);
QUrl pricing(ImageProvider provider);
// The one syntax check of an API key; it does not trim.
bool accepts(ImageProvider provider, const QString& key);
// A key goes into a header only once it has passed `accepts`; otherwise NoteError "Prüfe den
// gespeicherten <provider>-Schlüssel.".
void requireAccepted(ImageProvider provider, const QString& key);

// The model's name as the user sees it.
QString title(GoogleImageModel model);
QUrl endpoint(GoogleImageModel model);
QUrl pricing(GoogleImageModel model);
