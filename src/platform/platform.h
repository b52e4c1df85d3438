#pragma once

#include <memory>

class Clock;
class Pasteboard;
class ImageClassifier;
class RandomSource;
class Desktop;
class Trash;
class LoginItem;
class ImageCredentials;
class HttpTransport;
class Files;

// Everything through which the controller reaches the world outside the process. Production
// code takes system(); tests hand in fakes. The controller uses exactly what it is given, so
// every member must be set.
struct Platform {
    // The system's own implementations for the profile: its keys, this session's desktop.
    static Platform system(const Files& files);

    // Whether every member is set.
    bool complete() const;

    std::shared_ptr<Clock> clock;
    std::shared_ptr<RandomSource> random;
    std::shared_ptr<Desktop> desktop;
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<Trash> trash;
    std::shared_ptr<LoginItem> loginItem;
    std::shared_ptr<ImageCredentials> credentials;
    std::shared_ptr<HttpTransport> transport;
    std::shared_ptr<ImageClassifier> classifier;
};
