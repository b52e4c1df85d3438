/*
 * Tests Keychain, which keeps the image providers' keys, against a Secret Service on the D-Bus
 * session bus. SecretBus reaches the same service by plain method calls, so a test can plant items
 * that Keychain did not write and inspect those it did; itemOf supplies the attributes by which
 * both find an item. readFailure turns a read that is meant to fail into its reason. Tests that
 * need the keyring begin with REQUIRE_SECRET_SERVICE. Two situations get a setup of their own: a
 * missing bus is tried in a child process, and a locked collection with FakePrompter in place of
 * the prompt window.
 */
#include "model/errors.h"
#include "model/files.h"
#include "platform/secret_store.h"
#include "support/require_component.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

// The Secret Service's transfer form of a secret: session, parameters, value, content type.
struct WireSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    // Bytes rather than text, because the tests also store values that are not valid UTF-8.
    QByteArray value;
    QString contentType;
};
Q_DECLARE_METATYPE(WireSecret)

QDBusArgument& operator<<(QDBusArgument& out, const WireSecret& secret) {
    // The four members travel as one D-Bus structure with the signature (oayays). Without the
    // begin and end calls they would go out as four separate values.
    out.beginStructure();
    out << secret.session << secret.parameters << secret.value << secret.contentType;
    out.endStructure();
    return out;
}
const QDBusArgument& operator>>(const QDBusArgument& in, WireSecret& secret) {
    // The members must be read in the order in which operator<< writes them.
    in.beginStructure();
    in >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    in.endStructure();
    return in;
}

using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

namespace {
using Reason = ServiceIssue::Reason;
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString secretsName = QStringLiteral("org.freedesktop.secrets");

// Talks to the Secret Service directly, to look behind the Keychain and to set up what it finds.
class SecretBus {
public:
    SecretBus() {
        // QtDBus can marshal only types that it knows, so these must be registered before a value
        // of one of them is sent. available() is static and may run earlier; its ReadAlias call
        // gets by with a string and an object path.
        qDBusRegisterMetaType<WireSecret>();
        qDBusRegisterMetaType<Attributes>();
        qDBusRegisterMetaType<Paths>();
    }

    // Only the keyring that the test session started: the tests delete keys, and a user's own
    // keyring must never lose one.
    static bool available() {
        if (qgetenv("HALVEA_TEST_KEYRING") != "1")
            return false;
        // A reply alone is not enough: the service answers with the path "/" when no collection
        // has the alias "default".
        const QDBusMessage reply =
            call(servicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                 QStringLiteral("ReadAlias"), {QStringLiteral("default")});
        return reply.type() == QDBusMessage::ReplyMessage &&
               reply.arguments().value(0).value<QDBusObjectPath>().path() != QStringLiteral("/");
    }

    static QDBusMessage call(const QString& path, const QString& interface, const QString& method,
                             const QVariantList& arguments) {
        // Blocks until the answer or a timeout. A failure is not thrown but comes back as an error
        // message, so a caller has to look at the type or at the result. The types inside the
        // QVariants make up the call's signature; each argument must already have its exact D-Bus
        // type.
        QDBusMessage message = QDBusMessage::createMethodCall(secretsName, path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message);
    }

    static Paths paths(const QVariant& argument) {
        // QtDBus hands over an array of object paths still packed in a QDBusArgument; the cast
        // unpacks it.
        return qdbus_cast<Paths>(argument.value<QDBusArgument>());
    }

    QDBusObjectPath defaultCollection() const {
        return call(servicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                    QStringLiteral("ReadAlias"), {QStringLiteral("default")})
            .arguments()
            .value(0)
            .value<QDBusObjectPath>();
    }

    // Every item with exactly these attributes or more, unlocked and locked.
    Paths search(const Attributes& attributes) const {
        const QDBusMessage reply =
            call(servicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                 QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
        // The reply holds two lists. Joining them keeps an item visible after its collection was
        // locked, which the last check of the locked test relies on.
        return paths(reply.arguments().value(0)) + paths(reply.arguments().value(1));
    }

    QString label(const QDBusObjectPath& item) const {
        const QDBusMessage reply = call(
            item.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
            {QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Label")});
        // Properties.Get returns its value wrapped in a D-Bus variant, so there are two layers to
        // take off before the text.
        return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    }

    QDBusObjectPath createCollection(const QString& label, const QByteArray& password) {
        // The standard way to create a collection may have the service prompt for a password,
        // which nobody could type here. This interface is GNOME Keyring's own and takes the
        // password in the call, in the same transfer form as an item's value.
        const QVariantMap properties{
            {QStringLiteral("org.freedesktop.Secret.Collection.Label"), label}};
        const QDBusMessage reply =
            call(servicePath,
                 QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                 QStringLiteral("CreateWithMasterPassword"),
                 {properties, QVariant::fromValue(secret(password))});
        return reply.arguments().value(0).value<QDBusObjectPath>();
    }

    QDBusObjectPath createItem(const QDBusObjectPath& collection, const QString& label,
                               const Attributes& attributes, const QByteArray& value) {
        const QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Item.Label"), label},
                                     {QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                                      QVariant::fromValue(attributes)}};
        // The closing true asks the service to replace an item with the same attributes in this
        // collection instead of adding a second one.
        const QDBusMessage reply = call(
            collection.path(), QStringLiteral("org.freedesktop.Secret.Collection"),
            QStringLiteral("CreateItem"), {properties, QVariant::fromValue(secret(value)), true});
        return reply.arguments().value(0).value<QDBusObjectPath>();
    }

    bool lock(const QDBusObjectPath& collection) const {
        const QDBusMessage reply =
            call(servicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                 QStringLiteral("Lock"), {QVariant::fromValue(Paths{collection})});
        // The service lists what it locked at once. A collection missing from that list, for
        // example because the call failed, gives false.
        return paths(reply.arguments().value(0)).contains(collection);
    }

private:
    // A plain-text transfer session: the bytes stay on the private test bus.
    WireSecret secret(const QByteArray& value) {
        // The session is opened at first use and then kept, since each secret has to name the
        // session through which it is sent.
        if (m_session.path().isEmpty()) {
            const QDBusMessage reply =
                call(servicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                     QStringLiteral("OpenSession"),
                     {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
            // The first value of the reply belongs to the negotiation of the encryption, which
            // "plain" does not need; the session's path is the second.
            m_session = reply.arguments().value(1).value<QDBusObjectPath>();
        }
        return {m_session, {}, value, QStringLiteral("text/plain")};
    }

    QDBusObjectPath m_session;
};

// An item is found by these attributes, not by its label. The two profiles differ in the service
// name alone, the account being "images" in both. The service name comes from Keychain itself; its
// literal text is checked in the KeychainNames test.
Attributes itemOf(ImageProvider provider, bool trial) {
    return {{QStringLiteral("service"), Keychain::service(provider, trial)},
            {QStringLiteral("account"), QStringLiteral("images")}};
}

// Runs the read to its end and returns why it failed. A read that succeeds is recorded as a test
// failure, and `rejected` is then returned because no test here expects it. An exception of
// another type passes through to the calling test.
Reason readFailure(QCoro::Task<QString> read) {
    try {
        runTask(std::move(read));
    } catch (const ServiceIssue& issue) {
        EXPECT_EQ(issue.step, ServiceIssue::Step::key);
        return issue.reason;
    }
    ADD_FAILURE() << "the read did not fail";
    return Reason::rejected;
}

// Tests that write to the keyring need test.sh's own.
#define REQUIRE_SECRET_SERVICE()                                                                   \
    REQUIRE_COMPONENT(SecretBus::available(),                                                      \
                      "a Secret Service with a default collection on the session bus (run the "    \
                      "tests through test.sh)")

TEST(KeychainNames, ServiceAndLabelPerProviderAndProfile) {
    const struct {
        ImageProvider provider;
        bool trial;
        const char* service;
        const char* label;
    } cases[] = {
        {ImageProvider::openAI, false, "app.halvea.wallpaper.openai", "Halvea · OpenAI"},
        {ImageProvider::google, false, "app.halvea.wallpaper.google", "Halvea · Google"},
        {ImageProvider::local, false, "app.halvea.wallpaper.local", "Halvea · Draw Things"},
        {ImageProvider::openAI, true, "app.halvea.wallpaper.openai.testprofil",
         "Halvea · Testprofil · OpenAI"},
        {ImageProvider::google, true, "app.halvea.wallpaper.google.testprofil",
         "Halvea · Testprofil · Google"},
    };
    // Stored items are looked up by the service name, so a changed name would no longer match the
    // keys saved under the old one.
    for (const auto& c : cases) {
        EXPECT_EQ(Keychain::service(c.provider, c.trial), QLatin1String(c.service));
        // The middle dot takes two bytes in UTF-8, so reading the label as Latin-1, as is done for
        // the service name, would turn it into two characters.
        EXPECT_EQ(Keychain::label(c.provider, c.trial), QString::fromUtf8(c.label));
    }
}

TEST(KeychainStore, StoresReadsReplacesAndRemoves) {
    REQUIRE_SECRET_SERVICE();
    SecretBus bus;
    Keychain keychain(false);
    const auto provider = ImageProvider::openAI;
    // Clears what an earlier test may have left under the same attributes. With nothing there this
    // succeeds as well.
    runTask(keychain.remove(provider));

    // An item written under an older label is taken over, not duplicated.
    bus.createItem(bus.defaultCollection(), QStringLiteral("Brisel · OpenAI"),
                   itemOf(provider, false), "sk-older-key-0000000");
    runTask(keychain.set(QStringLiteral("sk-first-key-00000000"), provider));
    EXPECT_EQ(runTask(keychain.get(provider)), QStringLiteral("sk-first-key-00000000"));
    EXPECT_EQ(runTask(keychain.silentGet(provider)), QStringLiteral("sk-first-key-00000000"));

    runTask(keychain.set(QStringLiteral("sk-second-key-0000000"), provider));
    // Three values were written under the same attributes: the planted one and two through set().
    // A single remaining item shows that each replaced the one before, and its label must be the
    // current one, not that of the planted item.
    const Paths items = bus.search(itemOf(provider, false));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(bus.label(items.first()), QStringLiteral("Halvea · OpenAI"));
    EXPECT_EQ(runTask(keychain.get(provider)), QStringLiteral("sk-second-key-0000000"));

    runTask(keychain.remove(provider));
    EXPECT_TRUE(bus.search(itemOf(provider, false)).isEmpty());
    // The service answered and has no such item, hence `missing`; `locked` is for a key that is
    // there but cannot be used, or for a service out of reach.
    EXPECT_EQ(readFailure(keychain.get(provider)), Reason::missing);
    EXPECT_EQ(readFailure(keychain.silentGet(provider)), Reason::missing);
    EXPECT_NO_THROW(runTask(keychain.remove(provider))); // absent counts as removed
}

TEST(KeychainStore, ProfilesDoNotSeeEachOther) {
    REQUIRE_SECRET_SERVICE();
    SecretBus bus;
    // scoped() picks the profile from the Files object. The third argument differs between the
    // two, and the search for trial items further down shows that the second store writes under
    // the trial service name.
    const auto normalKeys =
        Keychain::scoped(Files(QStringLiteral("/nowhere/Brisel"), {}, false, false));
    const auto trialKeys =
        Keychain::scoped(Files(QStringLiteral("/nowhere/Brisel-Testprofil"), {}, true, false));
    ImageCredentials& normal = *normalKeys;
    ImageCredentials& trial = *trialKeys;
    const auto provider = ImageProvider::google;
    runTask(normal.remove(provider));
    runTask(trial.remove(provider));

    runTask(normal.set(QStringLiteral("AIza-normal-profile-key"), provider));
    // Checked while only the normal key exists, so a lookup that ignored the profile would return
    // that key here instead of failing.
    EXPECT_EQ(readFailure(trial.get(provider)), Reason::missing);
    runTask(trial.set(QStringLiteral("AIza-trial-profile-key"), provider));
    EXPECT_EQ(runTask(normal.get(provider)), QStringLiteral("AIza-normal-profile-key"));
    EXPECT_EQ(runTask(trial.get(provider)), QStringLiteral("AIza-trial-profile-key"));

    const Paths trialItems = bus.search(itemOf(provider, true));
    ASSERT_EQ(trialItems.size(), 1);
    EXPECT_EQ(bus.label(trialItems.first()), QStringLiteral("Halvea · Testprofil · Google"));

    runTask(trial.remove(provider));
    EXPECT_EQ(readFailure(trial.get(provider)), Reason::missing);
    // Both items carry the same account, so a removal that matched on the account alone would have
    // taken this key along.
    EXPECT_EQ(runTask(normal.get(provider)), QStringLiteral("AIza-normal-profile-key"));
    runTask(normal.remove(provider));
}

TEST(KeychainStore, ValueIsReturnedUnchangedOrLocked) {
    REQUIRE_SECRET_SERVICE();
    SecretBus bus;
    Keychain keychain(false);
    const auto provider = ImageProvider::local;
    // The byte order mark is a literal of its own because a hex escape takes in all hex digits
    // that follow: joined with the next text, \xbf would swallow the A of "AIza".
    const struct {
        const char* what;
        QByteArray value;
        std::optional<QString> key; // none: the read fails with `locked`
    } cases[] = {
        {"trailing line break kept", "sk-0123456789abcdef\n",
         QStringLiteral("sk-0123456789abcdef\n")},
        {"leading blank kept", " AIza0123456789abcdef", QStringLiteral(" AIza0123456789abcdef")},
        {"UTF-8 letters", "schl\xc3\xbcssel-0123456789", QStringLiteral("schlüssel-0123456789")},
        {"byte order mark kept",
         "\xef\xbb\xbf"
         "AIza0123456789abcdef",
         QStringLiteral("\ufeffAIza0123456789abcdef")},
        {"not UTF-8", "sk-\xff\xfe-0123456789abcdef", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        runTask(keychain.remove(provider));
        // Planted past Keychain::set, so that exactly these bytes are in the store and only the
        // reading side is tested.
        bus.createItem(bus.defaultCollection(), Keychain::label(provider, false),
                       itemOf(provider, false), c.value);
        if (c.key) {
            EXPECT_EQ(runTask(keychain.get(provider)), *c.key);
        } else {
            // The item exists but its value cannot serve as a key, so both reads must say `locked`
            // rather than `missing`, for the empty value too.
            EXPECT_EQ(readFailure(keychain.get(provider)), Reason::locked);
            EXPECT_EQ(readFailure(keychain.silentGet(provider)), Reason::locked);
        }
    }
    runTask(keychain.remove(provider));
}
// Without a Secret Service there is no other store: reads give `locked`, writes fail. The test
// runs itself again on a session bus address that leads nowhere.
TEST(KeychainWithoutService, ReadsAreLockedAndWritesFail) {
    const QString noBus = QStringLiteral("unix:path=/nonexistent/halvea-no-bus");
    // The test plays two parts. The first run sees another address, starts the child and returns;
    // the child finds noBus here, skips this block and makes the real checks. A process of its own
    // is needed because QtDBus opens the shared session connection once, so changing the variable
    // later would have no effect.
    if (qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") != noBus) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), noBus);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter limits the child to this suite, so it does not run the keyring tests against
        // the dead address.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=KeychainWithoutService.*")});
        ASSERT_TRUE(child.waitForFinished(60000));
        // Failed checks in the child reach this run only through the exit code; the child's merged
        // output serves as the message.
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
        return;
    }
    Keychain keychain(false);
    const QString key = QStringLiteral("sk-never-shown-000000");
    EXPECT_EQ(readFailure(keychain.get(ImageProvider::openAI)), Reason::locked);
    EXPECT_EQ(readFailure(keychain.silentGet(ImageProvider::google)), Reason::locked);
    try {
        runTask(keychain.set(key, ImageProvider::openAI));
        ADD_FAILURE() << "the save did not fail";
    } catch (const NoteError& error) {
        // The number depends on the failure, so any integer fits, with or without a minus sign:
        // both "(-1)." and "(7)." would match.
        EXPECT_TRUE(
            QRegularExpression(
                QStringLiteral("^Speichern im Schlüsselbund fehlgeschlagen \\(-?\\d+\\)\\.$"))
                .match(error.message)
                .hasMatch())
            << error.message.toStdString();
        // The message may name a code, but never the key that could not be saved.
        EXPECT_FALSE(error.message.contains(key));
    }
    try {
        runTask(keychain.remove(ImageProvider::openAI));
        ADD_FAILURE() << "the removal did not fail";
    } catch (const NoteError& error) {
        EXPECT_EQ(error.message, QStringLiteral("Der Schlüssel liess sich nicht entfernen."));
    }
}

// Stands in for the desktop's prompt window: the test session's keyring sends its unlock prompts
// to the bus name in HALVEA_TEST_PROMPTER. Every request is counted and refused, which the
// keyring treats as a dismissed prompt.
class FakePrompter : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")
public:
    int requests = 0;

    bool listen() {
        const QString name = qEnvironmentVariable("HALVEA_TEST_PROMPTER");
        auto bus = QDBusConnection::sessionBus();
        // The object is registered before the name, so no request can reach the name while nothing
        // answers behind it. The chain stops at the first failure; without the variable nothing is
        // registered at all.
        return !name.isEmpty() &&
               bus.registerObject(QStringLiteral("/org/gnome/keyring/Prompter"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(name);
    }

public Q_SLOTS:
    // QtDBus exports the slot under its C++ name, so the name must stay as the keyring calls it.
    // The trailing QDBusMessage is filled in with the call itself and is not part of the D-Bus
    // signature.
    void BeginPrompting(const QDBusObjectPath&, const QDBusMessage& message) {
        ++requests;
        // Keeps QtDBus from sending its own empty success reply when the slot returns; the error
        // sent next is then the only answer.
        message.setDelayedReply(true);
        QDBusConnection::sessionBus().send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"), QStringLiteral("no")));
    }
};

TEST(KeychainLocked, SilentReadOfLockedCollectionNeverPrompts) {
    REQUIRE_SECRET_SERVICE();
    SecretBus bus;
    FakePrompter prompter;
    ASSERT_TRUE(prompter.listen());
    const auto provider = ImageProvider::local;
    const QString key = QStringLiteral("sk-locked-away-000000");

    // A collection of its own, so that locking it leaves the other tests' keys alone.
    const QDBusObjectPath collection =
        bus.createCollection(QStringLiteral("Halvea Sperrtest"), "sperre");
    // A failed creation leaves the path without this prefix. Stopping here keeps the steps below
    // from running without a collection of their own.
    ASSERT_TRUE(
        collection.path().startsWith(QStringLiteral("/org/freedesktop/secrets/collection/")));
    // No other test here stores a key for the local provider in the trial profile, so searches for
    // it concern this item alone.
    bus.createItem(collection, Keychain::label(provider, true), itemOf(provider, true),
                   key.toUtf8());
    Keychain keychain(true);
    // Read once while unlocked: this proves that Keychain finds the item outside the default
    // collection, so the `locked` below comes from the lock.
    EXPECT_EQ(runTask(keychain.silentGet(provider)), key);

    ASSERT_TRUE(bus.lock(collection));
    EXPECT_EQ(readFailure(keychain.silentGet(provider)), Reason::locked);
    // Has to be checked before the interactive read, which raises the count.
    EXPECT_EQ(prompter.requests, 0);

    // The interactive read does ask; a dismissed prompt leaves the key locked as well.
    EXPECT_EQ(readFailure(keychain.get(provider)), Reason::locked);
    // At least one, since the keyring may ask more than once for a single read.
    EXPECT_GE(prompter.requests, 1);

    // A removal reports success only when the locked key is really gone.
    bool removed = true;
    try {
        runTask(keychain.remove(provider));
    } catch (const NoteError& error) {
        removed = false;
        EXPECT_EQ(error.message, QStringLiteral("Der Schlüssel liess sich nicht entfernen."));
    }
    // Either outcome passes as long as report and store agree: no exception means that the search
    // finds nothing, the error that the item is still there.
    EXPECT_EQ(bus.search(itemOf(provider, true)).isEmpty(), removed);
}
} // namespace

#include "secret_store_test.moc"
