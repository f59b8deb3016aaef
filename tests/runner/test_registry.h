#pragma once

// One test program holds every test class of a tests/<area> folder. Each
// class's QTEST_MAIN (see test_main_macros.h) registers it here, and the shared
// main() runs the one class named on the command line.

namespace kovra::testrunner {

// The application object each Qt Test main macro would make.
enum class App {
    None, // QTEST_APPLESS_MAIN
    Core, // QTEST_GUILESS_MAIN
    Main, // QTEST_MAIN: a QApplication where the test needs Qt Widgets, else a QGuiApplication
};

using InitMain = void (*)();
using Run = int (*)(int argc, char **argv);

// Registers the test class of `file` (its __FILE__) under the file's base name.
bool add(const char *file, App app, InitMain initMain, Run run);

} // namespace kovra::testrunner
