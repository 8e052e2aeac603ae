#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zettlix::fuzz {

namespace {

std::unique_ptr<QCoreApplication> application;
std::unique_ptr<QTemporaryDir> privateFolder;

// Refusals print warnings by design; millions of them would bury libFuzzer's report.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

void initialize(int*, char*** argv)
{
    qInstallMessageHandler(quiet);
    // Every run writes the input to a file: in memory, a run takes a hundredth of the time
    // that the same write to a disk does. TMPDIR, where it is set, has the last word.
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    const bool inMemory =
        !qEnvironmentVariableIsSet("TMPDIR") && memory.isDir() && memory.isWritable();
    privateFolder = std::make_unique<QTemporaryDir>(
        (inMemory ? memory.filePath() : QDir::tempPath()) + QStringLiteral("/zettlix-fuzz-XXXXXX"));
    if (!privateFolder->isValid()) {
        std::fprintf(stderr, "fuzz: no temporary folder: %s\n",
                     qPrintable(privateFolder->errorString()));
        std::abort();
    }
    // Set before Qt reads them: the user's real configuration and state stay untouched,
    // and the system's configuration folders hold no aliases.conf.
    const QDir dir(privateFolder->path());
    for (const char* sub : {"config", "data", "state", "runtime"})
        if (!dir.mkpath(QLatin1String(sub))) {
            std::fprintf(stderr, "fuzz: cannot make %s in %s\n", sub, qPrintable(dir.path()));
            std::abort();
        }
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("etc-xdg"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
    // Qt keeps a reference to the count; libFuzzer's options are none of its business.
    static int count = 1;
    static char* arguments[] = {(*argv)[0], nullptr};
    application = std::make_unique<QCoreApplication>(count, arguments);
    // libFuzzer leaves the process through exit(): the folder goes with the statics.
    std::atexit([] {
        privateFolder.reset();
        application.reset();
    });
}

QString folder()
{
    return privateFolder->path();
}

QString configFolder()
{
    return QDir(folder()).filePath(QStringLiteral("config"));
}

void writeFile(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::fprintf(stderr, "fuzz: cannot write %s: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        std::abort();
    }
}

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

} // namespace zettlix::fuzz
