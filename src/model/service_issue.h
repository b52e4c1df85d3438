#pragma once

#include "errors.h"
#include "image_provider.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <exception>
#include <optional>

// A classified failure of a remote image service or of the stored API key. Thrown as a value;
// it carries no key, header or reply body, only what the user is told.
struct ServiceIssue : HalveaError {
    enum class Step { key, analysis, generation };
    enum class Reason {
        credit,
        quota,
        project,
        organization,
        keyCap,
        rate,
        unspecified,
        locked,
        missing,
        invalid,
        permission,
        rejected,
    };

    // Bodies of this size or more are never parsed.
    static constexpr qsizetype bodyLimit = 128000;

    ImageProvider provider;
    Step step;
    Reason reason;
    std::optional<int> seconds; // only with `rate`, and only when a wait is known

    ServiceIssue(ImageProvider provider_, Step step_, Reason reason_,
                 std::optional<int> seconds_ = std::nullopt)
        : provider(provider_), step(step_), reason(reason_), seconds(seconds_) {}

    // Classifies the reply of a refused request (status 401, 402, 403, 404 or 429 in practice);
    // `wait` is the reply's Retry-After in seconds. Never throws.
    static ServiceIssue from(const QByteArray& body, int code, ImageProvider provider, Step step,
                             std::optional<int> wait) noexcept;

    QString errorDescription() const override;
    std::optional<QUrl> helpURL() const;
    QString helpLabel() const;

    const char* what() const noexcept override { return "ServiceIssue"; }

    friend bool operator==(const ServiceIssue& a, const ServiceIssue& b) {
        return a.provider == b.provider && a.step == b.step && a.reason == b.reason &&
               a.seconds == b.seconds;
    }
};
