#pragma once

#include "controller/studio.h"
#include "model/files.h"
#include "model/print_qt.h"
#include "support/fake_classifier.h"
#include "support/fake_clock.h"
#include "support/fake_credentials.h"
#include "support/fake_desktop.h"
#include "support/fake_login_item.h"
#include "support/fake_pasteboard.h"
#include "support/fake_random.h"
#include "support/fake_transport.h"
#include "support/picture_fixtures.h"
#include "support/fake_trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A profile in a temporary data directory whose every way to the outside is a fake: nothing a
// test does reaches the user's keyring, desktop, autostart folder, trash or network.
class StudioTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeRandom> random = std::make_shared<FakeRandom>();
    std::shared_ptr<FakeDesktop> desktop = std::make_shared<FakeDesktop>();
    std::shared_ptr<FakePasteboard> clipboard = std::make_shared<FakePasteboard>();
    std::shared_ptr<FakeTrash> trash = std::make_shared<FakeTrash>();
    std::shared_ptr<FakeLoginItem> loginItem = std::make_shared<FakeLoginItem>();
    std::shared_ptr<FakeCredentials> keys = std::make_shared<FakeCredentials>();
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<FakeClassifier> classifier = std::make_shared<FakeClassifier>();

    QString root() const { return temp.filePath(QStringLiteral("Brisel")); }
    QString storePath() const { return root() + QStringLiteral("/Brisel.json"); }

    Files files() const { return makeFiles(root()); }

    static Files makeFiles(const QString& folder) {
        return Files(folder, folder + QStringLiteral("-assets"), /*isTrial=*/false,
                     /*startEmpty=*/true);
    }

    Platform platform() const {
        return Platform{clock, random, desktop, clipboard, trash, loginItem, keys, transport,
                        classifier};
    }

    std::unique_ptr<Studio> open() {
        auto studio = std::make_unique<Studio>(files(), platform());
        return studio;
    }

    // Writes a store through the profile's own writer.
    void writeStore(const CollectionState& stored) const { files().write(stored); }

    void writeBytes(const QByteArray& bytes) const {
        QDir().mkpath(root());
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // From now on every save fails: the store's place is taken by a folder.
    void breakStore() const {
        QFile::remove(storePath());
        ASSERT_TRUE(QDir().mkpath(storePath()));
    }

    // A small decodable picture in the pictures folder for every stored picture.
    void writePictureFiles(const CollectionState& stored) const {
        const QString folder = root() + QStringLiteral("/Bilder/");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QByteArray png =
            PictureFixtures::encoded(PictureFixtures::bands(4, 2, {Qt::red, Qt::blue}), "png");
        for (const Picture& stored_ : stored.pictures) {
            QFile file(folder + stored_.file);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(png);
        }
    }

    QByteArray storeBytes() const {
        QFile file(storePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// An opened empty profile that counts the icon redraws.
class OpenedStudioTest : public StudioTest {
protected:
    void SetUp() override {
        studio = open();
        studio->badge = [this] { ++badges; };
    }

    std::unique_ptr<Studio> studio;
    int badges = 0;
};

// A picture of the collection with just what the rules look at.
inline Picture picture(const QString& id, const QString& group = QStringLiteral("Berge"),
                       bool rotate = true) {
    Picture made;
    made.id = id;
    made.title = id;
    made.file = id + QStringLiteral(".jpg");
    made.group = group;
    made.rotate = rotate;
    return made;
}
