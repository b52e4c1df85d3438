#pragma once

#include "model/image_credentials.h"

#include <exception>
#include <map>

// In-memory credentials that count every call. A missing key reads as `missing`; a failure set
// here is thrown instead of reading or writing.
class FakeCredentials : public ImageCredentials {
public:
    std::map<ImageProvider, QString> keys;
    bool silent = true;              // offers silentGet
    bool locked = false;             // silentGet refuses as `locked`; get unlocks, as after a prompt
    std::exception_ptr readFailure;  // thrown by get and silentGet
    std::exception_ptr writeFailure; // thrown by set and remove
    int gets = 0, silentGets = 0, sets = 0, removes = 0;

    int reads() const { return gets + silentGets; }

    QCoro::Task<void> set(QString key, ImageProvider provider) override {
        ++sets;
        if (writeFailure)
            std::rethrow_exception(writeFailure);
        keys[provider] = key;
        co_return;
    }
    QCoro::Task<QString> get(ImageProvider provider) override {
        ++gets;
        const QString key = lookup(provider);
        locked = false;
        co_return key;
    }
    QCoro::Task<void> remove(ImageProvider provider) override {
        ++removes;
        if (writeFailure)
            std::rethrow_exception(writeFailure);
        keys.erase(provider);
        co_return;
    }
    bool hasSilentGet() const override { return silent; }
    QCoro::Task<QString> silentGet(ImageProvider provider) override {
        ++silentGets;
        if (locked)
            throw ServiceIssue(provider, ServiceIssue::Step::key, ServiceIssue::Reason::locked);
        co_return lookup(provider);
    }

private:
    QString lookup(ImageProvider provider) const {
        if (readFailure)
            std::rethrow_exception(readFailure);
        const auto found = keys.find(provider);
        if (found == keys.end())
            throw ServiceIssue(provider, ServiceIssue::Step::key, ServiceIssue::Reason::missing);
        return found->second;
    }
};
