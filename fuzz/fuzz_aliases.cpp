// aliases.conf in the user's configuration folder: the alias resolved, and the database
// it names described as messages and state file names show it, passwords masked.
#include "DatabaseLocation.h"
#include "Errors.h"
#include "FuzzSupport.h"

#include <QDir>

#include <libpq-fe.h>

namespace {

// The password that libpq would send for a connection text, or nothing.
QString passwordOf(const QString& connection)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.toUtf8().constData(), &error);
    PQfreemem(error);
    QString password;
    for (const PQconninfoOption* option = options; option && option->keyword; ++option)
        if (qstrcmp(option->keyword, "password") == 0 && option->val)
            password = QString::fromUtf8(option->val);
    PQconninfoFree(options);
    return password;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    zettlix::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QDir folder(QDir(zettlix::fuzz::configFolder()).filePath(QStringLiteral("zettlix")));
    if (!folder.exists() && !QDir().mkpath(folder.path()))
        zettlix::fuzz::fail("cannot make the configuration folder");
    zettlix::fuzz::writeFile(folder.filePath(QStringLiteral("aliases.conf")), data, size);

    zettlix::DatabaseLocation location;
    try {
        location = zettlix::AliasConfig::resolve(QStringLiteral("Zettlix"));
    } catch (const zettlix::Exception&) {
        // An unusable entry is refused with the file and line: the program says so.
        return 0;
    }
    (void)location.describe();
    (void)location.stateFileName(QStringLiteral("seen"), QStringLiteral("bert"));
    if (location.kind != zettlix::DatabaseLocation::Kind::Postgres)
        return 0;
    // Messages and the state files tell the connection without the password that libpq
    // reads from it; a short one is masked where it stands, not wherever it occurs.
    const QString password = passwordOf(location.connection);
    if (password.size() >= 4 && location.withoutSecrets(location.connection).contains(password))
        zettlix::fuzz::fail("a message tells the connection's password");
    return 0;
}
