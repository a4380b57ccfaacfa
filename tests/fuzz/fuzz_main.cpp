// The fuzz targets' program: the variable QORDA_FUZZ_TARGET names the one that it runs. libFuzzer calls these
// two.
#include "fuzz/entry_points.h"

#include <QGuiApplication>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const qorda::fuzz::Target* chosen = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const QString name = qEnvironmentVariable("QORDA_FUZZ_TARGET");
    chosen = qorda::fuzz::target(name);
    if (!chosen) {
        std::fprintf(stderr, "QORDA_FUZZ_TARGET names none of the targets:");
        for (const qorda::fuzz::Target& each : qorda::fuzz::targets())
            std::fprintf(stderr, " %s", each.name);
        std::fprintf(stderr, "\n");
        std::exit(EXIT_FAILURE);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The decoders' complaints about each broken picture would fill the log and slow the run down.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Lives as long as the process, as the program's does.
    new QGuiApplication(*argc, *argv);
    std::setlocale(LC_NUMERIC, "C");
    qorda::fuzz::startInEmptyHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    chosen->read(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
