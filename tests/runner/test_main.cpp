// main() of the grouped test programs: `<area>_tests tst_<name> [Qt Test
// arguments]` runs one registered test class, as its own program did.

#include "test_registry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kovra::testrunner {
namespace {

struct Entry
{
    App app;
    InitMain initMain;
    Run run;
};

std::map<std::string, Entry> &registry()
{
    static std::map<std::string, Entry> entries;
    return entries;
}

std::string baseName(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

bool add(const char *file, App app, InitMain initMain, Run run)
{
    const std::string name = baseName(file);
    if (!registry().emplace(name, Entry{app, initMain, run}).second) {
        std::fprintf(stderr, "%s: two test classes registered from files named %s\n", file, name.c_str());
        std::abort();
    }
    return true;
}

} // namespace kovra::testrunner

int main(int argc, char **argv)
{
    using namespace kovra::testrunner;
    // The program is <area>_tests; its tests were the programs <area>_tst_<name>.
    const std::string program = argc > 0 ? argv[0] : "";
    const std::string self = baseName(program);
    const std::string suffix = "_tests";
    const std::string area = self.size() > suffix.size() && self.ends_with(suffix)
        ? self.substr(0, self.size() - suffix.size() + 1)
        : std::string();

    const Entry *entry = nullptr;
    std::string name;
    if (argc > 1) {
        for (const auto &[key, value] : registry()) {
            if (argv[1] == key || argv[1] == area + key) {
                entry = &value;
                name = key;
            }
        }
    }
    if (!entry) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test arguments]\ntests:", program.c_str());
        for (const auto &item : registry())
            std::fprintf(stderr, " %s", item.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }

    // argv[0] names the test as its own program did, so the application name
    // (settings, data folders, log lines) stays the same.
    const auto slash = program.find_last_of('/');
    std::string testProgram = (slash == std::string::npos ? std::string() : program.substr(0, slash + 1))
        + area + name;
    std::vector<char *> args{testProgram.data()};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    int testArgc = int(args.size()) - 1;
    char **testArgv = args.data();

    entry->initMain();
    std::unique_ptr<QCoreApplication> app;
    switch (entry->app) {
    case App::None:
        break;
    case App::Core:
        app = std::make_unique<QCoreApplication>(testArgc, testArgv);
        break;
    case App::Main:
        // Qt Charts in QML needs a QApplication: the tests that show charts
        // were the ones linked with Qt Widgets (KOVRA_TEST_WIDGETS_NAMES).
        if (QRegularExpression(QStringLiteral(KOVRA_TEST_WIDGETS_NAMES)).match(QString::fromStdString(name)).hasMatch())
            app = std::make_unique<QApplication>(testArgc, testArgv);
        else
            app = std::make_unique<QGuiApplication>(testArgc, testArgv);
        break;
    }
    if (app)
        app->setAttribute(Qt::AA_Use96Dpi, true);
    return entry->run(testArgc, testArgv);
}
