#pragma once

#include "model/errors.h"
#include "platform/desktop.h"

#include <QCoroFuture>
#include <QList>
#include <QPair>
#include <QPromise>
#include <memory>

// A desktop with screens the test lists; it records every wallpaper it is given and can refuse.
// With `hold` set, every setting waits, as a permission dialog would, until release().
class FakeDesktop final : public Desktop {
public:
    explicit FakeDesktop(int screenCount = 1, bool singleScreens = true)
        : singleScreens_(singleScreens) {
        for (int i = 0; i < screenCount; ++i)
            list.append(DesktopScreen{QStringLiteral("OUT-%1").arg(i),
                                      QRect(i * 1920, 0, 1920, 1080), QSize(2880, 1620), i});
    }

    QList<DesktopScreen> screens() const override { return list; }

    QCoro::Task<void> setWallpaper(QString file, DesktopScreen screen) override {
        if (hold) {
            auto answer = std::make_shared<QPromise<void>>();
            answer->start();
            held_.append(answer);
            QFuture<void> released = answer->future();
            co_await released;
        }
        if (refuseScreen && *refuseScreen == screen.index)
            throw SystemError(QStringLiteral("Der Schreibtisch lehnt das Bild ab."));
        set.append({screen.index, file});
        shown[screen.index] = file;
    }
    using Desktop::setWallpaper;

    QCoro::Task<std::optional<QUrl>> wallpaper(DesktopScreen screen) const override {
        const auto found = shown.constFind(screen.index);
        if (found == shown.cend())
            co_return std::nullopt;
        co_return QUrl::fromLocalFile(*found);
    }

    bool setsSingleScreens() const override { return singleScreens_; }

    // The settings that wait.
    qsizetype waiting() const { return held_.size(); }
    // Lets every waiting setting go on, and the next ones pass.
    void release() {
        hold = false;
        for (const std::shared_ptr<QPromise<void>>& answer : std::exchange(held_, {}))
            answer->finish();
    }

    QList<DesktopScreen> list;
    // Every setting in order: screen index and file.
    QList<QPair<int, QString>> set;
    QHash<int, QString> shown;
    std::optional<int> refuseScreen;
    bool hold = false;

private:
    bool singleScreens_;
    QList<std::shared_ptr<QPromise<void>>> held_;
};
