#pragma once

#include "model/image_credentials.h"

class Files;

#include <memory>

// API keys as Secret Service items (GNOME Keyring, KWallet, KeePassXC): one item per provider
// and profile in the default collection, addressed by the attributes `service` and `account`.
// There is no other store: without a Secret Service, reads fail with `locked` and saves fail.
//
// libsecret's synchronous calls run on the global thread pool and are awaited, so the GUI
// thread keeps running while the desktop shows its unlock prompt. Destroying the Keychain
// cancels what is still pending, which also dismisses an open prompt.
class Keychain : public ImageCredentials {
public:
    explicit Keychain(bool trial);
    // The credentials of the profile that `files` belong to.
    static std::unique_ptr<ImageCredentials> scoped(const Files& files);
    ~Keychain() override;
    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    // The `service` attribute of a provider's item; its `account` is always "images".
    static QString service(ImageProvider provider, bool trial);
    // The label the desktop's keyring manager shows.
    static QString label(ImageProvider provider, bool trial);

    // Fails with "Speichern im Schlüsselbund fehlgeschlagen (<code>)." on any error.
    QCoro::Task<void> set(QString key, ImageProvider provider) override;
    // Unlocks the keyring if need be, which may prompt.
    QCoro::Task<QString> get(ImageProvider provider) override;
    QCoro::Task<void> remove(ImageProvider provider) override;
    bool hasSilentGet() const override { return true; }
    // Never unlocks: a key in a locked keyring gives `locked`.
    QCoro::Task<QString> silentGet(ImageProvider provider) override;

    struct Cancel;

private:
    bool m_trial;
    std::shared_ptr<Cancel> m_cancel;
};
