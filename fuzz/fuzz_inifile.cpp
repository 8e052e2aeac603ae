// Zettlix.ini: every key the program reads, then one key written back into the file
// (which keeps every other line) and read again.
#include "FuzzSupport.h"
#include "IniFile.h"
#include "SettingsKeys.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    zettlix::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace Keys = zettlix::SettingsKeys;
    const QString path =
        QDir(zettlix::fuzz::configFolder()).filePath(QStringLiteral("Zettlix.ini"));
    zettlix::fuzz::writeFile(path, data, size);

    zettlix::IniFile ini(path);
    for (const zettlix::IntegerKey& key :
         {Keys::Left, Keys::Width, Keys::Top, Keys::Height, Keys::BreiteTreeView})
        (void)ini.read(key);
    (void)ini.read(Keys::MessageBox);
    (void)zettlix::IniFile::toInteger(
        QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));

    // What the program writes, it reads back, whatever else the file holds.
    try {
        ini.write(Keys::Width, 777);
        ini.write(Keys::MessageBox, true);
    } catch (const zettlix::EIniFileException&) {
        return 0;
    }
    if (ini.read(Keys::Width) != 777 || !ini.read(Keys::MessageBox))
        zettlix::fuzz::fail("a value written into the settings file does not read back");
    return 0;
}
