/*
 * Gives the providers and Google models their display names, web pages and request address, and
 * checks the form of API keys. The model addresses are built from the model's stored value, so a
 * change to that value changes the URLs too. The throwing key check rests on the yes-or-no one, so
 * both follow the same rules.
 */
#include "image_provider.h"

#include "errors.h"

namespace {
const QUrl googleKeys(QStringLiteral("https://aistudio.google.com/app/apikey"));
QUrl googleModelPage(GoogleImageModel model) {
    return QUrl(QStringLiteral("https://ai.google.dev/gemini-api/docs/models/") +
                storedValue(model) + QStringLiteral("#pricing"));
}
} // namespace

QString name(ImageProvider provider) {
    switch (provider) {
    case ImageProvider::openAI:
        return QStringLiteral("OpenAI");
    case ImageProvider::google:
        return QStringLiteral("Google");
    case ImageProvider::local:
        return QStringLiteral("Draw Things");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString title(ImageProvider provider) {
    switch (provider) {
    case ImageProvider::openAI:
        return QStringLiteral("OpenAI");
    case ImageProvider::google:
        return QStringLiteral("Nano Banana 3");
    case ImageProvider::local:
        return QStringLiteral("Lokal");
    }
    return {};
}

QString title(GoogleImageModel model) {
    switch (model) {
    case GoogleImageModel::three:
        return QStringLiteral("Nano Banana 3");
    case GoogleImageModel::pro:
        return QStringLiteral("Nano Banana Pro");
    case GoogleImageModel::two:
        return QStringLiteral("Nano Banana 2");
    }
    return {};
}

QUrl keyPage(ImageProvider provider) {
    if (provider == ImageProvider::openAI)
        return QUrl(QStringLiteral("https://platform.openai.com/api-keys"));
    return googleKeys;
}

QUrl pricing(ImageProvider provider) {
    if (provider == ImageProvider::openAI)
        return QUrl(QStringLiteral(
            "https://platform.openai.com/docs/guides/image-generation#cost-and-latency"));
    // Without a model to go by, the page of `three` stands in; the overload below takes the model.
    return googleModelPage(GoogleImageModel::three);
}

bool accepts(ImageProvider provider, const QString& key) {
    if (provider == ImageProvider::local)
        return false;
    const QByteArray bytes = key.toUtf8();
    if (bytes.size() < 16 || bytes.size() > 4096)
        return false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Only visible ASCII passes, so a line break can't get into a header, and a pasted
        // trailing space fails the key.
        if (b < 0x21 || b > 0x7E)
            return false;
    }
    const bool openAIPrefix = bytes.startsWith(ServiceHosts::openAIKeyPrefix);
    if (provider == ImageProvider::openAI)
        return openAIPrefix;
    // A Google key is known only by what it must not be: an OpenAI key entered in the wrong place
    // or a web address is refused.
    return !openAIPrefix && !bytes.contains("://");
}

QUrl endpoint(GoogleImageModel model) {
    return QUrl(QStringLiteral("https://") + QString::fromLatin1(ServiceHosts::google) +
                QStringLiteral("/v1beta/models/") + storedValue(model) +
                QStringLiteral(":generateContent"));
}

QUrl pricing(GoogleImageModel model) {
    return googleModelPage(model);
}

void requireAccepted(ImageProvider provider, const QString& key) {
    // For `local` this throws whatever the key, since `accepts` refuses that provider outright.
    if (!accepts(provider, key))
        throw NoteError(QStringLiteral("Prüfe den gespeicherten ") + name(provider) +
                        QStringLiteral("-Schlüssel."));
}
