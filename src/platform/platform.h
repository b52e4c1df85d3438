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

// Everything through which the controller reaches the world outside the process. Production
// code fills it with the system's implementations; tests hand in fakes. A member left null
// falls back to the production implementation where the controller needs one.
struct Platform {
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
