#pragma once

#include "model/errors.h"
#include "platform/desktop.h"

#include <QList>
#include <QPair>

// A desktop with screens the test lists; it records every wallpaper it is given and can refuse.
class FakeDesktop final : public Desktop {
public:
    explicit FakeDesktop(int screenCount = 1, bool singleScreens = true)
        : singleScreens_(singleScreens) {
        for (int i = 0; i < screenCount; ++i)
            list.append(DesktopScreen{QStringLiteral("OUT-%1").arg(i),
                                      QRect(i * 1920, 0, 1920, 1080), QSize(2880, 1620), i});
    }

    QList<DesktopScreen> screens() const override { return list; }

    void setWallpaper(const QString& file, const DesktopScreen& screen) override {
        if (refuseScreen && *refuseScreen == screen.index)
            throw SystemError(QStringLiteral("Der Schreibtisch lehnt das Bild ab."));
        set.append({screen.index, file});
        shown[screen.index] = file;
    }
    using Desktop::setWallpaper;

    std::optional<QUrl> wallpaper(const DesktopScreen& screen) const override {
        const auto found = shown.constFind(screen.index);
        if (found == shown.cend())
            return std::nullopt;
        return QUrl::fromLocalFile(*found);
    }

    bool setsSingleScreens() const override { return singleScreens_; }

    QList<DesktopScreen> list;
    // Every setting in order: screen index and file.
    QList<QPair<int, QString>> set;
    QHash<int, QString> shown;
    std::optional<int> refuseScreen;

private:
    bool singleScreens_;
};
