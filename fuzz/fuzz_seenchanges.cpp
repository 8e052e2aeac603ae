// The user's record of the changes seen (seen-*.state in the state folder), and the JSON
// file an older Zettlix kept instead: read as the program reads them, then merged with
// the database's journal, written and read again.
//
// The input is written under both names: the program's own file when it begins with its
// magic bytes, the older one when the program's file is refused.
#include "DatabaseLocation.h"
#include "Exception.h"
#include "FuzzSupport.h"
#include "NoteKey.h"
#include "SeenChanges.h"
#include "Session.h"
#include "StateFolder.h"
#include "TopicRows.h"

#include <QDir>

#include <cstdlib>
#include <memory>

namespace {

zettlix::DatabaseLocation location;
std::unique_ptr<zettlix::Session> session;
QString stateName;
QString oldName;
const QString User = QStringLiteral("bert");
const QString Stamp = QStringLiteral("2026-12-15 10:00:00");
const QStringList Subjects{QStringLiteral("Neu"), QStringLiteral("Plan"),
                           QStringLiteral("Gesehen")};

quint64 noteOf(const QString& subject)
{
    return zettlix::NoteKey::of(zettlix::TopicRows::secondsOf(QVariant(Stamp)), u"anna", subject);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    zettlix::fuzz::initialize(argc, argv);
    const QDir folder(zettlix::fuzz::folder());
    // The database in a folder of its own: the watcher on its folder would see every write
    // to the state files.
    if (!folder.mkpath(QStringLiteral("db")) || !QDir().mkpath(zettlix::StateFolder::path()))
        zettlix::fuzz::fail("cannot make the folders");
    location.alias = QStringLiteral("Zettlix");
    location.kind = zettlix::DatabaseLocation::Kind::Sqlite;
    location.path = folder.filePath(QStringLiteral("db/Zettlix.db"));
    session = std::make_unique<zettlix::Session>(location);
    session->setChangeHints(false);
    // Others' changes in the journal, and one of the user's own: what a refresh works on.
    for (const auto& [subject, who, kind] :
         {std::tuple{u"Neu", u"anna", u"new"}, std::tuple{u"Plan", u"anna", u"changed"},
          std::tuple{u"Gesehen", u"anna", u"changed"}, std::tuple{u"Plan", u"bert", u"changed"},
          std::tuple{u"Neu", u"", u"deleted"}})
        session->execSql(
            QStringLiteral(R"(INSERT INTO zettlix_journal (at, kind, "Zeitmarke", "Absender",
                              "Betref", "Privat", who)
                              VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now'), '%1', '%2', 'anna',
                                      '%3', 0, NULLIF('%4', '')))")
                .arg(kind, Stamp, subject, who));
    stateName = location.stateFileName(QStringLiteral("seen"), User, QStringLiteral("state"));
    oldName = location.stateFileName(QStringLiteral("seen"), User, QStringLiteral("json"));
    // Before the application object goes: the connection belongs to it.
    std::atexit([] { session.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zettlix::fuzz::writeFile(zettlix::StateFolder::filePath(stateName), data, size);
    zettlix::fuzz::writeFile(zettlix::StateFolder::filePath(oldName), data, size);
    try {
        zettlix::SeenChanges seen(location, User);
        seen.refresh(*session);
        const int count = seen.count();
        for (const QString& subject : Subjects)
            (void)seen.markOf(noteOf(subject));
        (void)seen.mayBeMarked(zettlix::TopicRows::secondsOf(QVariant(Stamp)));
        seen.save();

        // What was written reads back as the same marks.
        zettlix::SeenChanges again(location, User);
        again.refresh(*session);
        if (again.count() != count)
            zettlix::fuzz::fail("the marks written do not read back");
        for (const QString& subject : Subjects)
            if ((seen.markOf(noteOf(subject)) == nullptr) !=
                (again.markOf(noteOf(subject)) == nullptr))
                zettlix::fuzz::fail("a note's mark written does not read back");
        again.clear(noteOf(Subjects.first()));
    } catch (const zettlix::Exception&) {
        // A refusal of the database's, not of the file: none is expected, none is a crash.
    }
    return 0;
}
