#pragma once

#include "controller/studio.h"
#include "model/files.h"
#include "support/print_qt.h"
#include "support/fake_platform.h"
#include "support/picture_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// A profile in a temporary data directory whose every way to the outside is a fake: nothing a
// test does reaches the user's keyring, desktop, autostart folder, trash or network.
class StudioTest : public ::testing::Test, protected FakePlatform {
protected:
    QTemporaryDir temp;

    QString root() const { return temp.filePath(QStringLiteral("Brisel")); }
    QString storePath() const { return root() + QStringLiteral("/Brisel.json"); }

    Files files() const { return makeFiles(root()); }

    static Files makeFiles(const QString& folder) {
        return Files(folder, folder + QStringLiteral("-assets"), /*isTrial=*/false,
                     /*startEmpty=*/true);
    }

    Platform platform() const { return bundle(); }

    std::unique_ptr<Studio> open() { return std::make_unique<Studio>(files(), platform()); }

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
