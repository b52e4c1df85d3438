#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Asks from a thread of its own, as a second process would, while the first one's event loop
// answers.
bool askFromElsewhere(const QString& folder, std::chrono::milliseconds wait) {
    std::atomic<bool> answered = false;
    QThread* asking = QThread::create([&] {
        SingleInstance later(folder);
        answered = later.askToShow(wait);
    });
    asking->start();
    while (!asking->wait(10))
        QCoreApplication::processEvents();
    delete asking;
    return answered;
}

TEST(SingleInstanceTest, ALaterStartHandsOverToTheRunningOne) {
    QTemporaryDir folder;
    SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    first.listen();
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    SingleInstance second(folder.path());
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(askFromElsewhere(folder.path(), 10s));
    EXPECT_EQ(shown.size(), 1);

    // Twice in a row, as two more starts would.
    EXPECT_TRUE(askFromElsewhere(folder.path(), 10s));
    EXPECT_EQ(shown.size(), 2);
}

TEST(SingleInstanceTest, ASocketLeftBehindDoesNotStopTheNextStart) {
    QTemporaryDir folder;
    {
        QFile left(QDir(folder.path()).filePath(QStringLiteral("halvea.socket")));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    }
    SingleInstance first(folder.path());
    ASSERT_TRUE(first.claim());
    first.listen();
    QSignalSpy shown(&first, &SingleInstance::showRequested);
    EXPECT_TRUE(askFromElsewhere(folder.path(), 10s));
    EXPECT_EQ(shown.size(), 1);
}

TEST(SingleInstanceTest, WithNobodyListeningTheAskFails) {
    QTemporaryDir folder;
    SingleInstance holder(folder.path());
    ASSERT_TRUE(holder.claim()); // holds the lock, never listens
    SingleInstance later(folder.path());
    EXPECT_FALSE(later.claim());
    EXPECT_FALSE(later.askToShow(200ms));
}

} // namespace
