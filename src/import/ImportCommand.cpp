/*
 * Turns a command line into one run of NoteImport and an exit status. The arguments are settled
 * first, so usage errors, help and version end before a session is opened. The import then runs
 * with a progress callback, and its two table reports are printed once it has returned without
 * throwing. Reports go to out, errors and progress to err, so out can be redirected without
 * progress lines in it. The status depends on whether rows were refused and whether the import
 * wrote its tables.
 */
#include "ImportCommand.h"

#include "Errors.h"
#include "ImportError.h"
#include "NoteImport.h"
#include "Session.h"
#include "Version.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace zettlix {

namespace {

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

void printReport(QTextStream& out, const TableReport& report, bool dryRun)
{
    out << QStringLiteral("%1: %2 rows read, %3 %4, %5 already there, %6 cut to size, %7 refused")
               .arg(fileName(report.file))
               .arg(report.read)
               .arg(report.imported)
               .arg(dryRun ? QStringLiteral("to import") : QStringLiteral("imported"))
               .arg(report.present)
               .arg(report.cut)
               .arg(report.refused.size())
        << Qt::endl;
    // A run of rows refused for one reason (a damaged block of the memo file, a memo file
    // that is missing) is one line.
    const QList<RefusedRow>& refused = report.refused;
    // A pass covers one run: last moves on while the next row's number follows directly and its
    // reason is the same text, then first jumps past it. Rows 4, 5, 6 and 9 refused for one reason
    // print as "rows 4 to 6" and "row 9". This needs the list in ascending row order, which
    // NoteImport::check gives by reading the rows in sequence.
    for (qsizetype first = 0, last = 0; first < refused.size(); first = last + 1) {
        last = first;
        while (last + 1 < refused.size() && refused[last + 1].row == refused[last].row + 1 &&
               refused[last + 1].reason == refused[first].reason)
            ++last;
        const QString rows =
            first == last
                ? QStringLiteral("row %1").arg(refused[first].row)
                : QStringLiteral("rows %1 to %2").arg(refused[first].row).arg(refused[last].row);
        // Both values go in through one arg() call, so a percent sign with a digit inside the
        // reason is not taken for a place marker.
        out << QStringLiteral("  %1 refused: %2").arg(rows, refused[first].reason) << Qt::endl;
    }
}

} // namespace

int ImportCommand::run(const QStringList& arguments, Streams streams)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Brings a workgroup's notes from the old program's shared tables into Zettlix: "
        "notiz.db (the notes) and no_loe.db (the recycle bin), with their memo files, from "
        "FOLDER into the database behind the alias \"Zettlix\". Notes that are there already "
        "are skipped, so the import may run again. On PostgreSQL it runs as a database "
        "superuser, for it writes notes under every sender's name."));
    parser.addPositionalArgument(QStringLiteral("FOLDER"),
                                 QStringLiteral("The folder that holds notiz.db and no_loe.db."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Reads and reports, writes nothing."));
    const QCommandLineOption keepGoing(
        QStringLiteral("keep-going"),
        QStringLiteral("Imports the other rows when some cannot be read."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    parser.addOptions({dryRun, keepGoing, help, version});

    QTextStream& out = streams.out;
    QTextStream& err = streams.err;
    // parse() reports a failure to the caller, where process() would print and end the program
    // itself; that keeps the streams and the status 2 in this method's hands. Help and version are
    // plain options handled below for the same reason.
    if (!parser.parse(arguments)) {
        err << "zettlix-import: " << parser.errorText() << Qt::endl << parser.helpText();
        return 2;
    }
    if (parser.isSet(help)) {
        out << parser.helpText();
        return 0;
    }
    if (parser.isSet(version)) {
        out << "zettlix-import " << ZettlixVersion << Qt::endl;
        return 0;
    }
    // An empty name, as an unset variable in quotes gives, is turned down too: QDir would take it
    // for the current directory.
    if (parser.positionalArguments().size() != 1 ||
        parser.positionalArguments().constFirst().isEmpty()) {
        err << "zettlix-import: name one folder." << Qt::endl << parser.helpText();
        return 2;
    }

    // The values go in by position, in the order of the members of Options; both are bool, so
    // swapping them would still compile.
    const NoteImport::Options options{parser.isSet(dryRun), parser.isSet(keepGoing)};
    const QString folder = parser.positionalArguments().constFirst();
    bool progressShown = false;
    // The carriage return lets a line overwrite the one before, and the line ends when done
    // reaches total. Until then the text has to be flushed by hand, since the stream buffers it.
    // progressShown remembers that the cursor stands in an unfinished line, so that an error
    // message can start on a new one.
    const auto progress = [&](const QString& file, int done, int total) {
        if (!streams.terminal)
            return;
        err << QStringLiteral("\r%1: %2 of %3 rows").arg(fileName(file)).arg(done).arg(total);
        if (done == total)
            err << Qt::endl;
        else
            err.flush();
        progressShown = done != total;
    };

    // Declared outside the try block because NoteImport keeps a reference to the session, which
    // therefore has to outlive the import.
    std::shared_ptr<Session> session;
    try {
        session = Session::forAlias(QStringLiteral("Zettlix"));
    } catch (const Exception& error) {
        err << "zettlix-import: " << error.message() << Qt::endl;
        return 1;
    }
    NoteImport import(*session, folder, options);
    try {
        import.run(progress);
    } catch (const Exception& error) {
        if (progressShown)
            err << Qt::endl;
        err << "zettlix-import: " << error.message() << Qt::endl;
        // committed() decides here, not written(): the notes are committed before the bin is
        // begun, so a failure in the bin leaves one table written while written() is still false.
        if (import.committed().isEmpty())
            err << "Nothing was written." << Qt::endl;
        else
            err << fileName(import.committed().constFirst())
                << " was imported, the rest was not; run the import again for it." << Qt::endl;
        return 1;
    }

    printReport(out, import.notes(), options.dryRun);
    printReport(out, import.bin(), options.dryRun);
    const qsizetype refused = import.notes().refused.size() + import.bin().refused.size();
    if (options.dryRun) {
        out << "Dry run: nothing was written." << Qt::endl;
        // Refused rows give the status they would give in a real run: 1 when they would stop the
        // import, 0 when --keep-going would pass over them.
        return refused > 0 && !options.keepGoing ? 1 : 0;
    }
    // With dry runs dealt with above, this is reached when run() returned early over refused rows,
    // so refused is at least 1.
    if (!import.written()) {
        out << (refused == 1
                    ? QStringLiteral("Nothing was written: 1 row is refused.")
                    : QStringLiteral("Nothing was written: %1 rows are refused.").arg(refused))
            << " Mend the tables, or import the other rows with --keep-going." << Qt::endl;
        return 1;
    }
    out << QStringLiteral("Imported %1 notes and %2 rows of the recycle bin.")
               .arg(import.notes().imported)
               .arg(import.bin().imported)
        << Qt::endl;
    return 0;
}

} // namespace zettlix
