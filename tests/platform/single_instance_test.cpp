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

// Without a usable runtime folder two starts still find each other: beside the store.
TEST(SingleInstanceTest, WithoutARuntimeFolderTheLockLiesBesideTheStore) {
    QTemporaryDir home;
    const QString store = QDir(home.path()).filePath(QStringLiteral("data/Brisel"));
    QFile file(QDir(home.path()).filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // No folder can be made under a file; an empty name is no runtime folder at all.
    for (const QString& runtime :
         {QDir(home.path()).filePath(QStringLiteral("file/run")), QString()}) {
        SingleInstance first(runtime, store);
        ASSERT_TRUE(first.claim());
        EXPECT_EQ(first.lockFolder(), store);
        first.listen();
        QSignalSpy shown(&first, &SingleInstance::showRequested);

        SingleInstance second(runtime, store);
        EXPECT_FALSE(second.claim()) << "guarded, not run alone";
        std::atomic<bool> answered = false;
        QThread* asking = QThread::create([&] { answered = second.askToShow(10s); });
        asking->start();
        while (!asking->wait(10))
            QCoreApplication::processEvents();
        delete asking;
        EXPECT_TRUE(answered);
        EXPECT_EQ(shown.size(), 1);
    }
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
