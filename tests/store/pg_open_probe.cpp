// Opens the database that the alias "Zettlix" names in the user's aliases.conf, as the
// program does, expecting the server to know the user by the given role; prints "opened"
// or the message the user would see. Exit 0 when it opened.
// Usage: pg_open_probe ROLE

#include "DatabaseLocation.h"
#include "Session.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    try {
        zettlix::DatabaseLocation location =
            zettlix::AliasConfig::resolve(QStringLiteral("Zettlix"));
        location.expectedUser = QString::fromLocal8Bit(argv[1]);
        zettlix::Session session(location);
        std::puts("opened");
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    return 0;
}
