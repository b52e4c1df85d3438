#include "model/files.h"
#include "model/store_json.h"
#include "support/changing_collection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <optional>
#include <random>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using ChangingCollection::Progress;

std::optional<QByteArray> contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// What lies beside the store and the backup besides them: the writer's temporary files.
QStringList leftovers(const QString& root) {
    return QDir(root).entryList({QStringLiteral("Brisel.json.*"), QStringLiteral("Vor-1.9.json.*")},
                                QDir::Files | QDir::Hidden);
}

// The saver process; killed and reaped however the test ends.
class Saver {
public:
    Saver(const QString& root, const QString& progress, qint64 first) {
        const QByteArray rootArg = QFile::encodeName(root);
        const QByteArray progressArg = QFile::encodeName(progress);
        const QByteArray firstArg = QByteArray::number(first);
        char* argv[] = {const_cast<char*>(HALVEA_STORE_SAVER), const_cast<char*>(rootArg.data()),
                        const_cast<char*>(progressArg.data()), const_cast<char*>(firstArg.data()),
                        nullptr};
        if (::posix_spawn(&pid_, HALVEA_STORE_SAVER, nullptr, nullptr, argv, environ) != 0)
            pid_ = -1;
    }
    ~Saver() {
        if (pid_ > 0)
            kill();
    }
    Saver(const Saver&) = delete;
    Saver& operator=(const Saver&) = delete;

    bool started() const { return pid_ > 0; }

    // Whether it has ended by itself, which it never should.
    std::optional<int> ended() {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_)
            return std::nullopt;
        pid_ = -1;
        return status;
    }

    // SIGKILL, then the status it died with.
    int kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_ = -1;
};

// How long one save of the changing collection takes in this build on this machine: the median
// of a few, since a busy disk now and then holds one up many times over.
std::chrono::microseconds saveTime(const QString& root) {
    const Files files(root, root + QStringLiteral("-assets"), false, true);
    std::vector<std::chrono::steady_clock::duration> took;
    for (int generation = 1; generation <= 21; ++generation) {
        const auto start = std::chrono::steady_clock::now();
        files.write(ChangingCollection::at(generation));
        took.push_back(std::chrono::steady_clock::now() - start);
    }
    std::nth_element(took.begin(), took.begin() + took.size() / 2, took.end());
    return std::chrono::duration_cast<std::chrono::microseconds>(took[took.size() / 2]);
}

TEST(StoreCrash, AKilledSaveLeavesTheCollectionBeforeOrAfterIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("Brisel"));
    const Files files(root, root + QStringLiteral("-assets"), false, true);
    // A store from the start, so that every kill finds one to keep or replace.
    files.write(ChangingCollection::at(0));

    const QString progressPath = dir.filePath(QStringLiteral("progress"));
    const int fd = ::open(QFile::encodeName(progressPath).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, sizeof(Progress)), 0);
    void* shared = ::mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    ASSERT_NE(shared, MAP_FAILED);
    auto* progress = static_cast<Progress*>(shared);

    // One left by a kill before this run: the next start removes it.
    QStringList leftBefore{QStringLiteral("Brisel.json.AbCdEf")};
    {
        QFile stale(root + QStringLiteral("/Brisel.json.AbCdEf"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }

    std::mt19937 random{std::random_device{}()};
    // A kill lands anywhere in the first three saves of a run, however long a save takes: about
    // a millisecond in the plain build, ten times that under AddressSanitizer.
    std::uniform_int_distribution<qint64> delay(
        0, 3 * saveTime(dir.filePath(QStringLiteral("pace"))).count());
#ifdef __SANITIZE_ADDRESS__
    // Every saver starts instrumented, and every check reads instrumented: fewer kills keep the
    // test near ten seconds, far inside its limit on a loaded machine.
    constexpr int kills = 60;
#else
    constexpr int kills = 1000;
#endif
    qint64 generation = 0;
    int inside = 0;
    for (int round = 0; round < kills; ++round) {
        SCOPED_TRACE("kill " + std::to_string(round + 1));
        // Now and then the user deletes the backup; the next save takes a new one.
        if (round % 4 == 0)
            QFile::remove(files.backupFile());
        const std::optional<QByteArray> storeBefore = contents(files.storeFile());
        const std::optional<QByteArray> backupBefore = contents(files.backupFile());
        progress->began.store(generation);
        progress->ended.store(generation);

        Saver saver(root, progressPath, generation + 1);
        ASSERT_TRUE(saver.started());
        // Until its first save has begun; a program that can't get there ends, and a minute is
        // far beyond any start on a loaded machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (progress->began.load() == generation) {
            if (const std::optional<int> status = saver.ended())
                FAIL() << "the saver ended by itself with status " << *status;
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the saver never saved";
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        const int status = saver.kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saver ended before the kill, status " << status;

        const qint64 began = progress->began.load();
        const qint64 ended = progress->ended.load();
        if (began != ended)
            ++inside;

        CollectionState state;
        ASSERT_NO_THROW(state = files.read());
        ASSERT_TRUE(state.lastVariation);
        const qint64 found = *state.lastVariation;
        ASSERT_TRUE(found == ended || found == began)
            << "store holds generation " << found << ", the saver was between " << ended
            << " and " << began;
        ASSERT_EQ(state, ChangingCollection::at(found));

        // A backup, once there, stays as it is; a missing one is either still missing or a
        // copy of the store as the run found it.
        const std::optional<QByteArray> backup = contents(files.backupFile());
        if (backupBefore) {
            ASSERT_EQ(backup, backupBefore);
        } else if (backup) {
            ASSERT_EQ(*backup, *storeBefore);
        }
        if (backup && backup != backupBefore) {
            ASSERT_NO_THROW(StoreJson::decode(*backup));
        }
        generation = found;

        // Each start removes what the kill before it left: they never pile up.
        const QStringList left = leftovers(root);
        for (const QString& name : left)
            ASSERT_FALSE(leftBefore.contains(name)) << name.toStdString() << " outlived a start";
        ASSERT_LE(left.size(), 1) << left.join(u' ').toStdString();
        leftBefore = left;
    }
    ::munmap(shared, sizeof(Progress));

    std::cout << inside << " of " << kills << " kills landed inside a save, each within "
              << delay.max() << " µs of the first one's start\n";
    RecordProperty("killsInsideASave", inside);
    // Kills that all fell between saves would prove nothing about an interrupted one.
    EXPECT_GT(inside, 0);
}

} // namespace
