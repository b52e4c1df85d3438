#pragma once

#include "image_provider.h"
#include "service_issue.h"

#include <QCoroTask>
#include <QString>

// The API-key store of one data profile (in production the Keychain of src/platform, built with
// the profile's test-profile flag). Reads fail with a ServiceIssue of step `key`
// (`missing` or `locked`); writes fail with a NoteError.
//
// The operations are coroutines because a read may wait for the user to answer the desktop's
// unlock prompt. Implementations must not touch their object after a suspension, so that the
// owner may go away while an operation is pending.
class ImageCredentials {
public:
    virtual ~ImageCredentials() = default;

    // Stores the key, replacing one stored before.
    virtual QCoro::Task<void> set(QString key, ImageProvider provider) = 0;
    // May let the desktop ask the user to unlock the keyring.
    virtual QCoro::Task<QString> get(ImageProvider provider) = 0;
    // A key that is not stored counts as removed.
    virtual QCoro::Task<void> remove(ImageProvider provider) = 0;

    // Whether silentGet exists; without it a silent read falls back to get.
    virtual bool hasSilentGet() const { return false; }
    // Reads without ever asking the user; called only when hasSilentGet() is true.
    virtual QCoro::Task<QString> silentGet(ImageProvider provider) {
        throw ServiceIssue(provider, ServiceIssue::Step::key, ServiceIssue::Reason::locked);
        co_return QString();
    }
};
