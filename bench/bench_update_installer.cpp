// Verifying a downloaded update package: the SHA-256 of a 256 MiB file read
// from disk in pieces (target: at most 1.5 s and 8 MiB of extra memory).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include "services/pos_update_installer.h"

namespace {

// The leading qint64 makes the whole product 64-bit. Keep it a multiple of the 1 MiB block, or the
// write loop overshoots.
constexpr qint64 packageBytes = qint64(256) * 1024 * 1024;

// Takes the field name with its colon and turns the kB figure into bytes: "VmRSS: 5120 kB" gives
// 5242880. Returns 0 if the file can't be opened or the field is absent.
qint64 residentBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

const QString &packagePath()
{
    // Static and declared before the path, so the directory outlives the benchmark and is removed
    // at exit.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("setup.exe"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly)) {
            QByteArray block(1 << 20, Qt::Uninitialized);
            for (int i = 0; i < block.size(); ++i)
                block[i] = char(i * 31 + 7);
            for (qint64 written = 0; written < packageBytes; written += block.size())
                out.write(block);
        }
        return file;
    }();
    return path;
}

void BM_VerifyPackage256MiB(benchmark::State &state)
{
    const QString path = packagePath();
    qint64 peakExtra = 0;
    for (auto _ : state) {
        // Hands freed heap pages back, so leftovers from an earlier pass don't raise the baseline.
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        // Writing 5 resets the peak resident size to the current one. It must be unbuffered: the
        // file stays open during hashing, and a buffered write would arrive too late.
        if (clear.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            clear.write("5", 1);
        const qint64 before = residentBytes("VmRSS:");
        const QString digest = posFileSha256Hex(path);
        benchmark::DoNotOptimize(digest.size());
        peakExtra = std::max(peakExtra, residentBytes("VmHWM:") - before);
    }
    state.counters["package_mib"] = double(packageBytes) / (1024 * 1024);
    state.counters["peak_extra_mib"] = double(peakExtra) / (1024 * 1024);
}
BENCHMARK(BM_VerifyPackage256MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
