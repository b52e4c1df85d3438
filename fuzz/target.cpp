// The libFuzzer entry of one reader; the build names it in HALVEA_FUZZ_READER.
#include "readers.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>

namespace {

const FuzzReaders::Reader* reader = nullptr;

// Qt's warnings about broken pictures would drown libFuzzer's own report.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

// libheif 1.15 keeps the dav1d buffer of an AV1 frame that fails to decode; it isn't ours to
// free. dav1d has no frame pointers, so its module is all a leak report can be told by.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdav1d.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quiet);
    // Pictures are read the way the application reads them, inside a GUI application.
    static QGuiApplication app(*argc, *argv);
    reader = &FuzzReaders::named(HALVEA_FUZZ_READER);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reader->read(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
