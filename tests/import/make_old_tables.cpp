// Writes the old program's tables for the end-to-end test of the import:
// make_old_tables FOLDER NOTES, with NOTES notes and two rows in the bin.
#include "OldTables.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    QList<zettlix::test::OldRow> notes;
    const QDateTime start(QDate(2019, 3, 1), QTime(8, 0));
    for (int i = 0; i < arguments[2].toInt(); ++i)
        notes.append(
            {start.addSecs(i * 60), QStringLiteral("alt"), QStringLiteral("Alte Notiz %1").arg(i),
             QStringLiteral("Übernommen aus der alten Tabelle, Nummer %1.").arg(i), false});
    zettlix::test::writeOldTable(arguments[1], QStringLiteral("notiz"), notes);
    zettlix::test::writeOldTable(
        arguments[1], QStringLiteral("no_loe"),
        {{start, QStringLiteral("alt"), QStringLiteral("Gelöscht"), QStringLiteral("weg"), false},
         {start.addSecs(1), QStringLiteral("alt"), QStringLiteral("Auch gelöscht"),
          QStringLiteral("weg"), true}});
    return 0;
}
