// Opens a PostgreSQL database as a given user through the store and writes a note under
// that user's name, and with --to-bin moves it into the bin: what the set-up test needs
// of the program. Exit 0 on success.
// Usage: pg_probe CONNECTION USER [--to-bin]

#include "NoteMove.h"
#include "NotizDataModule.h"
#include "Session.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "--to-bin") == 0))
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
        const QDateTime stamp = QDateTime::currentDateTime();
        module.SpeichernTable.insert();
        module.SpeichernTableAbsender.setAsString(location.expectedUser);
        module.SpeichernTableZeitmarke.setAsDateTime(stamp);
        module.SpeichernTablePrivat.setAsBoolean(true);
        module.SpeichernTableBetref.setAsString(QStringLiteral("Probe"));
        module.SpeichernTable.post();
        if (argc == 4) {
            module.NotizQuery.param(0).setAsString(QStringLiteral("Probe"));
            module.NotizQuery.param(1).setAsDateTime(stamp);
            module.NotizQuery.param(2).setAsString(location.expectedUser);
            module.NotizQuery.open();
            zettlix::moveNote(module.NotizQuery, module.LoeschenTable);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pg_probe: %s\n", e.what());
        return 1;
    }
    return 0;
}
