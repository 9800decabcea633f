#pragma once
// A test that cannot run for want of a tool (Xvfb, xdotool...) or of a file
// the build makes (the program folder, the sample archive) skips, and ctest
// counts it as skipped. Under `make test`, which installs every tool and
// builds every file first, QOR_NO_SKIP is set and the same test fails: there
// the missing piece is a fault of the Makefile, not of the machine.
//
//     if (!built) QOR_SKIP_MISSING("the sample archive is not built");
#include <gtest/gtest.h>

#include <cstdlib>

inline bool QorSkipsAllowed() { return std::getenv("QOR_NO_SKIP") == nullptr; }

#define QOR_SKIP_MISSING(why)                                                                                  \
    do {                                                                                                       \
        if (QorSkipsAllowed())                                                                                 \
            GTEST_SKIP() << why;                                                                               \
        GTEST_FAIL() << why << " (make test installs and builds everything a test needs)";                    \
    } while (false)
