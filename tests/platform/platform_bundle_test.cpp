/*
 * Builds the system's Platform for a temporary folder and expects it complete; a copy whose trash
 * is reset must report the gap and make Studio's constructor throw std::invalid_argument.
 */
#include "controller/studio.h"
#include "platform/platform.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PlatformBundle, SystemFillsEveryMemberAndTheControllerRefusesAGap) {
    QTemporaryDir temp;
    const QString folder = temp.filePath(QStringLiteral("Brisel"));
    const Files files(folder, folder + QStringLiteral("-assets"), false, true);

    const Platform system = Platform::system(files);
    EXPECT_TRUE(system.complete());

    Platform gap = system;
    gap.trash.reset();
    EXPECT_FALSE(gap.complete());
    EXPECT_THROW(Studio(files, gap), std::invalid_argument);
}
