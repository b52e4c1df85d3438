#pragma once

#include "controller/studio.h"
#include "photo_like.h"
#include "screens/panel.h"
#include "support/fake_platform.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

// A profile on disk that holds `state`, one small photo-like JPEG written for every picture,
// and a controller over the fakes of the tests.
struct ScreenProfile {
    QTemporaryDir temp;
    Files files{temp.filePath(QStringLiteral("Brisel")), temp.filePath(QStringLiteral("assets")),
                false, true};
    FakePlatform fakes;
    std::unique_ptr<Studio> studio;

    explicit ScreenProfile(const CollectionState& state) {
        files.write(state);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, "jpeg").write(photoLike(480, 300));
        const QString folder = files.picturesFolder() + u'/';
        QDir().mkpath(folder);
        for (const Picture& picture : std::as_const(state.pictures)) {
            QFile file(folder + picture.file);
            if (file.open(QIODevice::WriteOnly))
                file.write(jpeg);
        }
        studio = std::make_unique<Studio>(files, fakes.bundle());
    }
};

// Shows the panel offscreen and paints it once.
inline void paintOnce(Panel& panel) {
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    panel.show();
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    panel.render(&image);
    benchmark::DoNotOptimize(image.bits());
}
