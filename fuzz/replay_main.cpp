// Without libFuzzer: runs a target once on every file named, or in a folder named, so that the
// ordinary build compiles the targets and the suite replays their seeds and past findings.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    int runs = 0;
    auto run = [&runs](const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "не открывается %s\n", qPrintable(path));
            std::exit(1);
        }
        const QByteArray data = f.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
        ++runs;
    };
    for (int i = 1; i < argc; ++i) {
        const QFileInfo info(QFile::decodeName(argv[i]));
        if (!info.isDir()) {
            run(info.filePath());
            continue;
        }
        const QDir dir(info.filePath());
        for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) run(dir.filePath(name));
    }
    std::printf("%d входов прочитано без ошибок\n", runs);
    return runs > 0 ? 0 : 1;
}
