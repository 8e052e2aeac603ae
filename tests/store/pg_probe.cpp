// Opens a PostgreSQL database as a given user through the store and writes a note under
// that user's name: what the setup test needs of the program. Exit 0 on success.
// Usage: pg_probe CONNECTION USER

#include "NotizDataModule.h"
#include "Session.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    try {
        zettlix::DatabaseLocation location;
        location.alias = QStringLiteral("Zettlix");
        location.kind = zettlix::DatabaseLocation::Kind::Postgres;
        location.connection = QString::fromLocal8Bit(argv[1]);
        location.configFile = QStringLiteral("(test)");
        location.expectedUser = QString::fromLocal8Bit(argv[2]);
        auto session = std::make_shared<zettlix::Session>(location);
        zettlix::TNotizDataModule module(session, location.expectedUser);
        module.SpeichernTable.insert();
        module.SpeichernTableAbsender.setAsString(location.expectedUser);
        module.SpeichernTableZeitmarke.setAsDateTime(QDateTime::currentDateTime());
        module.SpeichernTablePrivat.setAsBoolean(true);
        module.SpeichernTableBetref.setAsString(QStringLiteral("Probe"));
        module.SpeichernTable.post();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pg_probe: %s\n", e.what());
        return 1;
    }
    return 0;
}
