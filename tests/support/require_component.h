#pragma once

#include <QtGlobal>
#include <gtest/gtest.h>

// A test that can't run without a real component fails under CI=true; elsewhere it is skipped
// with a message saying what is missing.
#define REQUIRE_COMPONENT(available, what)                                                         \
    do {                                                                                           \
        if (!(available)) {                                                                        \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                               \
                FAIL() << "missing: " << (what);                                                   \
            GTEST_SKIP() << "missing: " << (what);                                                 \
        }                                                                                          \
    } while (false)
