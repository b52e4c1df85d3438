/*
 * Exercises KeySession, which reads a provider's key from a credentials store and keeps one key
 * for a limited time. The fixture hands the time of each read in as seconds after a fixed start,
 * so the ten-minute lifetime is tested without waiting, and FakeCredentials counts how often the
 * store was asked. The later tests act while a read is suspended, or let the real expiry timer run
 * with a short interval.
 */
#include "model/errors.h"
#include "model/key_session.h"
#include "support/fake_credentials.h"
#include "support/run_task.h"

#include <QCoroTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Reason = ServiceIssue::Reason;
const QString openAIKey = QStringLiteral("sk-0123456789abcdefXYZ");
const QString googleKey = QStringLiteral("AIzaSy0123456789abcdef");
const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

struct KeySessionTest : ::testing::Test {
    KeySession session;
    FakeCredentials credentials;

    KeySessionTest() {
        credentials.keys = {{ImageProvider::openAI, openAIKey}, {ImageProvider::google, googleKey}};
    }
    // Runs the coroutine to its end and hands on its result or exception, so the tests can be
    // written as plain calls.
    QString read(ImageProvider provider, qint64 afterSeconds, bool interactive = false) {
        return runTask(
            session.read(provider, credentials, interactive, start.addSecs(afterSeconds)));
    }
    // Gives the reason of the expected ServiceIssue, after checking that it belongs to the key
    // step and carries no waiting time. An exception of another type passes through and fails the
    // test. The last return only satisfies the compiler, as the failure is recorded by then.
    Reason failure(ImageProvider provider, qint64 afterSeconds, bool interactive = false) {
        try {
            read(provider, afterSeconds, interactive);
        } catch (const ServiceIssue& issue) {
            EXPECT_EQ(issue.step, ServiceIssue::Step::key);
            EXPECT_EQ(issue.seconds, std::nullopt);
            return issue.reason;
        }
        ADD_FAILURE() << "the read did not fail";
        return Reason::rejected;
    }
};

TEST_F(KeySessionTest, ReadsWithinLifetimeTouchTheStoreOnce) {
    EXPECT_EQ(read(ImageProvider::openAI, 0), openAIKey);
    EXPECT_EQ(read(ImageProvider::openAI, 300), openAIKey);
    EXPECT_EQ(read(ImageProvider::openAI, 599, true), openAIKey);
    EXPECT_EQ(credentials.reads(), 1);
    ASSERT_TRUE(session.active());
    EXPECT_EQ(session.active()->until, start.addSecs(600)); // not extended by the second read
    EXPECT_TRUE(session.expiryRunning());
}

// The end of the lifetime is exclusive: 599 seconds still hits the cache, 600 asks the store
// again. The new lifetime counts from that read, 600 + 600 = 1200.
TEST_F(KeySessionTest, ReadAtUntilReadsAgain) {
    read(ImageProvider::openAI, 0);
    credentials.keys[ImageProvider::openAI] = QStringLiteral("sk-replacement-key-000");
    EXPECT_EQ(read(ImageProvider::openAI, 600), QStringLiteral("sk-replacement-key-000"));
    EXPECT_EQ(credentials.reads(), 2);
    EXPECT_EQ(session.active()->until, start.addSecs(1200));
}

TEST_F(KeySessionTest, OtherProviderDropsCachedKeyFirst) {
    read(ImageProvider::openAI, 0);
    EXPECT_EQ(read(ImageProvider::google, 1), googleKey);
    EXPECT_EQ(session.active()->service, ImageProvider::google);

    read(ImageProvider::openAI, 2);
    credentials.keys.erase(ImageProvider::google);
    // The cached OpenAI key is gone although the Google read failed, so it was dropped before the
    // store was asked. The failed read counts too, which makes four.
    EXPECT_EQ(failure(ImageProvider::google, 3), Reason::missing);
    EXPECT_FALSE(session.active());
    EXPECT_FALSE(session.expiryRunning());
    EXPECT_EQ(credentials.reads(), 4);
}

TEST_F(KeySessionTest, FailureOfTheStorePassesUnchanged) {
    credentials.readFailure = std::make_exception_ptr(
        ServiceIssue(ImageProvider::openAI, ServiceIssue::Step::key, Reason::locked));
    EXPECT_EQ(failure(ImageProvider::openAI, 0), Reason::locked);
    EXPECT_FALSE(session.active());
}

// The key is judged exactly as stored: a trailing newline or a leading space is not trimmed off,
// and a key in the form of one provider is refused for the other.
TEST_F(KeySessionTest, MalformedKeyIsInvalidAndNotCached) {
    const struct {
        ImageProvider provider;
        const char* key;
    } cases[] = {
        {ImageProvider::openAI, "sk-0123456789abcdefXYZ\n"},
        {ImageProvider::openAI, " sk-0123456789abcdefXYZ"},
        {ImageProvider::google, "sk-0123456789abcdefXYZ"},
        {ImageProvider::google, "https://aistudio.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        credentials.keys[c.provider] = QString::fromUtf8(c.key);
        EXPECT_EQ(failure(c.provider, 0), Reason::invalid);
        EXPECT_FALSE(session.active());
        EXPECT_FALSE(session.expiryRunning());
    }
}

TEST_F(KeySessionTest, ReaderFollowsInteractiveAndSilentGet) {
    // The silent way is taken only if the store offers it and the read is not interactive; the
    // other three combinations use get().
    const struct {
        bool offersSilent;
        bool interactive;
        int gets;
        int silentGets;
    } cases[] = {
        {true, false, 0, 1},
        {true, true, 1, 0},
        {false, false, 1, 0},
        {false, true, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offersSilent << c.interactive);
        // A key cached by the row before would answer the read without asking the store, and both
        // counters would stay at zero.
        session.clear();
        credentials.gets = credentials.silentGets = 0;
        credentials.silent = c.offersSilent;
        EXPECT_EQ(read(ImageProvider::google, 0, c.interactive), googleKey);
        EXPECT_EQ(credentials.gets, c.gets);
        EXPECT_EQ(credentials.silentGets, c.silentGets);
    }
}

TEST_F(KeySessionTest, LocalNeedsNoKeyAndKeepsTheCache) {
    read(ImageProvider::openAI, 0);
    try {
        read(ImageProvider::local, 1);
        ADD_FAILURE() << "the local read did not fail";
    } catch (const NoteError& error) {
        EXPECT_EQ(error.message, QStringLiteral("Lokal ist kein API-Schlüssel nötig."));
    }
    ASSERT_TRUE(session.active());
    EXPECT_EQ(session.active()->service, ImageProvider::openAI);
    EXPECT_EQ(credentials.reads(), 1);
}

TEST_F(KeySessionTest, ClearForgetsKeyAndStopsExpiry) {
    read(ImageProvider::openAI, 0);
    session.clear();
    EXPECT_FALSE(session.active());
    EXPECT_FALSE(session.expiryRunning());
    // One second later the key would still have been within its lifetime, so the second store read
    // shows that clear() removed it.
    read(ImageProvider::openAI, 1);
    EXPECT_EQ(credentials.reads(), 2);
}

// A store whose read finishes only when the test says so.
class HeldCredentials : public FakeCredentials {
public:
    QTimer release;
    QCoro::Task<QString> get(ImageProvider provider) override {
        ++gets;
        release.setSingleShot(true);
        // The timer can fire only while an event loop runs, so whatever the test does before
        // runTask() happens before the key arrives.
        release.start(10);
        co_await release;
        co_return keys.at(provider);
    }
};

TEST(KeySessionPending, ClearDuringReadCachesNothing) {
    KeySession session;
    HeldCredentials credentials;
    // Without a silent way the read goes through get(), the method that is held back here.
    credentials.silent = false;
    credentials.keys[ImageProvider::openAI] = openAIKey;
    // A QCoro task starts when it is called and runs up to its first suspension, so clear() meets
    // a read that is already waiting for the store.
    auto pending = session.read(ImageProvider::openAI, credentials, false, start);
    session.clear();
    EXPECT_EQ(runTask(std::move(pending)), openAIKey);
    EXPECT_FALSE(session.active());
}

TEST(KeySessionPending, SessionGoneDuringReadStillGivesKey) {
    auto session = std::make_unique<KeySession>();
    HeldCredentials credentials;
    credentials.silent = false;
    credentials.keys[ImageProvider::openAI] = openAIKey;
    auto pending = session->read(ImageProvider::openAI, credentials, false, start);
    // Destroys the session while its coroutine is suspended. On resuming, the read must give the
    // key without touching the members of the dead object.
    session.reset();
    EXPECT_EQ(runTask(std::move(pending)), openAIKey);
}

TEST(KeySessionExpiry, TimerForgetsTheKey) {
    // Here the timer itself is under test, so the lifetime is 20 real milliseconds. No second read
    // follows that could drop the key; qWaitFor runs the event loop the timer needs.
    KeySession session(nullptr, std::chrono::milliseconds(20));
    FakeCredentials credentials;
    credentials.keys[ImageProvider::openAI] = openAIKey;
    runTask(session.read(ImageProvider::openAI, credentials, false, start));
    ASSERT_TRUE(session.active());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !session.active(); }, 5000));
    EXPECT_FALSE(session.expiryRunning());
}
} // namespace
