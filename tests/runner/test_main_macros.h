#pragma once

// Put ahead of every test file of a grouped test program (through the tests'
// precompiled header, or -include without one): the Qt Test main macros then
// register the class instead of defining main(). A file that writes its own
// main() is built as a program of its own (tests/CMakeLists.txt).

#include <QtTest/qtest.h>

#include "test_registry.h"

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN

// Does what QTEST_MAIN_WRAPPER does, split in two: initMain() before the
// application object exists, the test object and qExec() after.
// Unique per use: several test files may share a translation unit (unity build).
#define KOVRA_TEST_CONCAT_(a, b) a##b
#define KOVRA_TEST_CONCAT(a, b) KOVRA_TEST_CONCAT_(a, b)
#define KOVRA_TEST_ENTRY(TestObject, app)                                                   \
    namespace {                                                                             \
    [[maybe_unused]] const bool KOVRA_TEST_CONCAT(kovraTestEntry, __COUNTER__) = ::kovra::testrunner::add( \
        __FILE__, app, [] { QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>(); }, \
        [](int argc, char **argv) -> int {                                                  \
            TestObject tc;                                                                  \
            QTEST_SET_MAIN_SOURCE_PATH                                                      \
            return QTest::qExec(&tc, argc, argv);                                           \
        });                                                                                 \
    }

#define QTEST_MAIN(TestObject) KOVRA_TEST_ENTRY(TestObject, ::kovra::testrunner::App::Main)
#define QTEST_GUILESS_MAIN(TestObject) KOVRA_TEST_ENTRY(TestObject, ::kovra::testrunner::App::Core)
#define QTEST_APPLESS_MAIN(TestObject) KOVRA_TEST_ENTRY(TestObject, ::kovra::testrunner::App::None)
