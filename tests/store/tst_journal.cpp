#include "ChangeJournal.h"
#include "DatabaseLocation.h"
#include "Drafts.h"
#include "Errors.h"
#include "NoteKey.h"
#include "SeenChanges.h"
#include "Session.h"
#include "StateFolder.h"
#include "TempConfig.h"
#include "TestDatabase.h"
#include "TopicRows.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <limits>
#include <sys/stat.h>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TempConfig;
using test::TestDatabase;

// The journal of the notes' changes, kept by the database whoever writes, and what a
// user has not seen of it yet.
class TestJournal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void journalsEveryChangeWithItsAuthor();
    void oldEntriesGo();
    void anOlderFileGetsItsJournal();
    void marksAreOthersChangesNotYetSeen();
    void settledMarksAreKeptForAMonth();
    void privateEntriesAreTheAuthorsAlone();
    void onlyTheTriggerWritesTheJournal();
    void stateFilesOfOtherKindsAreSetAside_data();
    void stateFilesOfOtherKindsAreSetAside();
    void aCraftedStateHeaderStartsAfresh();
    void theStateOfTheZettlixBeforeKeepsItsMarks();
    void stateIsTheUsersAlone_data();
    void stateIsTheUsersAlone();

private:
    QStringList journal(Session& session, qint64 after = 0);
    // bert's state, saved with the mark of a note anna wrote: its file.
    QString savedMarkOfAnnasNote() const;

    std::unique_ptr<TempConfig> m_config;
    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Session> m_anna;
    std::shared_ptr<Session> m_bert;
};

namespace {

const QString Key = uR"("Zeitmarke" = '2026-12-15 10:00:00' AND "Absender" = 'anna')"_s;
const QString Columns = uR"("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")"_s;

// The key of a note of '2026-12-15 10:00:00'.
quint64 noteAt(const QString& sender, const QString& subject)
{
    return NoteKey::of(TopicRows::secondsOf(QVariant(u"2026-12-15 10:00:00"_s)), sender, subject);
}

QString kindText(JournalEntry::Kind kind)
{
    switch (kind) {
    case JournalEntry::Kind::New:
        return u"new"_s;
    case JournalEntry::Kind::Changed:
        return u"changed"_s;
    case JournalEntry::Kind::Deleted:
        return u"deleted"_s;
    case JournalEntry::Kind::Restored:
        return u"restored"_s;
    }
    return {};
}

} // namespace

void TestJournal::init()
{
    m_config = std::make_unique<TempConfig>();
    m_db = std::make_unique<TestDatabase>();
    if (TestDatabase::isPostgres())
        m_db->addMembers({u"anna"_s, u"bert"_s});
    m_anna = m_db->openAs(u"anna"_s);
    m_bert = m_db->openAs(u"bert"_s);
}

void TestJournal::cleanup()
{
    m_anna.reset();
    m_bert.reset();
    m_db.reset();
    m_config.reset();
}

// "kind subject by who" for every entry the session may read.
QStringList TestJournal::journal(Session& session, qint64 after)
{
    QStringList lines;
    for (const JournalEntry& entry : ChangeJournal::since(session, after))
        lines << u"%1 %2 by %3"_s.arg(kindText(entry.kind), entry.noteKey.section(u'\x1f', 2),
                                      entry.who.isEmpty() ? u"?"_s : entry.who);
    return lines;
}

void TestJournal::journalsEveryChangeWithItsAuthor()
{
    Session& anna = *m_anna;
    TestDatabase::writeAsProgram(
        anna,
        {uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Plan', 'a', FALSE))"_s
             .arg(Columns)});
    TestDatabase::writeAsProgram(anna, {uR"(UPDATE notiz SET "Notiz" = 'b' WHERE %1)"_s.arg(Key)});
    TestDatabase::writeAsProgram(anna,
                                 {uR"(UPDATE notiz SET "Betref" = 'Plan B' WHERE %1)"_s.arg(Key)});
    // A deletion and a restore move the note: the new row first, then the old one goes.
    TestDatabase::writeAsProgram(
        *m_bert, {uR"(INSERT INTO no_loe (%1) SELECT %1 FROM notiz WHERE %2)"_s.arg(Columns, Key),
                  uR"(DELETE FROM notiz WHERE %1)"_s.arg(Key)});
    TestDatabase::writeAsProgram(
        anna, {uR"(INSERT INTO notiz (%1) SELECT %1 FROM no_loe WHERE %2)"_s.arg(Columns, Key),
               uR"(DELETE FROM no_loe WHERE %1)"_s.arg(Key)});
    // Another program: the sqlite3 shell does not say who it is; psql logs in as a role.
    m_db->runForeignSql(uR"(UPDATE notiz SET "Notiz" = 'c' WHERE %1)"_s.arg(Key));
    const QString foreign = TestDatabase::isPostgres() ? u"postgres"_s : u"?"_s;
    QCOMPARE(journal(*m_bert),
             QStringList({u"new Plan by anna"_s, u"changed Plan by anna"_s,
                          u"changed Plan B by anna"_s, u"deleted Plan B by bert"_s,
                          u"restored Plan B by anna"_s, u"changed Plan B by "_s + foreign}));
    // The time is the server's, in UTC, to the second.
    const auto entries = ChangeJournal::since(*m_bert, 0);
    QVERIFY(qAbs(entries.front().at.secsTo(QDateTime::currentDateTimeUtc())) < 3600);
    QCOMPARE(ChangeJournal::lastId(*m_bert), entries.back().id);
    // The writer's name does not outlast the transaction that gave it.
    if (!TestDatabase::isPostgres())
        QCOMPARE(TestDatabase::count(anna, u"zettlix_writer"_s), 0);
}

void TestJournal::oldEntriesGo()
{
    TestDatabase::writeAsProgram(
        *m_anna,
        {uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Plan', 'a', FALSE))"_s
             .arg(Columns)});
    // An entry of 31 days ago and one of 29 days ago; on the server, the next entry is
    // one of those that prune.
    const QString old =
        uR"(INSERT INTO zettlix_journal (at, kind, "Zeitmarke", "Absender", "Betref", "Privat", who)
        VALUES (%1, 'new', '2026-01-01 00:00:00', 'x', '%2', FALSE, 'x'))"_s;
    if (TestDatabase::isPostgres()) {
        const QString ago = u"timezone('UTC', now()) - interval '%1 days'"_s;
        m_db->runForeignSql(old.arg(ago.arg(31), u"31"_s) + u";"_s + old.arg(ago.arg(29), u"29"_s) +
                            u"; ALTER TABLE zettlix_journal ALTER COLUMN id RESTART WITH 640"_s);
    } else {
        const QString ago = u"strftime('%Y-%m-%d %H:%M:%S', 'now', '-%1 days')"_s;
        m_db->runForeignSql(old.arg(ago.arg(31), u"31"_s) + u";"_s + old.arg(ago.arg(29), u"29"_s));
    }
    TestDatabase::writeAsProgram(*m_anna,
                                 {uR"(UPDATE notiz SET "Notiz" = 'b' WHERE %1)"_s.arg(Key)});
    QCOMPARE(journal(*m_anna),
             QStringList({u"new Plan by anna"_s, u"new 29 by x"_s, u"changed Plan by anna"_s}));
}

void TestJournal::anOlderFileGetsItsJournal()
{
    if (TestDatabase::isPostgres())
        QSKIP("SQLite: the server's tables are brought up to date by zettlix-pg-setup");
    // A file of the previous schema, with a note in it.
    m_anna.reset();
    m_bert.reset();
    m_db->runForeignSql(uR"(DROP TRIGGER notiz_INSERT_versions; DROP TRIGGER notiz_UPDATE_versions;
        DROP TRIGGER notiz_DELETE_versions; DROP TABLE zettlix_versions;
        DROP TABLE zettlix_history_keep;
        DROP TRIGGER notiz_INSERT_journal; DROP TRIGGER notiz_UPDATE_journal;
        DROP TRIGGER notiz_time_journal;
        DROP TRIGGER notiz_DELETE_journal; DROP TABLE zettlix_journal; DROP TABLE zettlix_writer;
        DROP INDEX no_loe_key; PRAGMA user_version = 1;
        INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'anna', 'Plan', 'a', 0))"_s);
    m_anna = m_db->openAs(u"anna"_s);
    QCOMPARE(TestDatabase::count(*m_anna, u"notiz"_s), 1);
    TestDatabase::writeAsProgram(*m_anna,
                                 {uR"(UPDATE notiz SET "Notiz" = 'b' WHERE %1)"_s.arg(Key)});
    QCOMPARE(journal(*m_anna), QStringList({u"changed Plan by anna"_s}));
}

void TestJournal::marksAreOthersChangesNotYetSeen()
{
    const auto write = [this](Session& session, const QString& sender, const QString& subject) {
        TestDatabase::writeAsProgram(
            session,
            {uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', '%2', '%3', 'a', FALSE))"_s
                 .arg(Columns, sender, subject)});
    };
    write(*m_anna, u"anna"_s, u"Vorher"_s);
    const auto marks = [](const SeenChanges& seen) {
        QStringList subjects;
        for (const QString& subject : {u"Vorher"_s, u"Neu"_s, u"Meins"_s, u"Gesehen"_s})
            for (const QString& sender : {u"anna"_s, u"bert"_s})
                if (const SeenChanges::Change* mark = seen.markOf(noteAt(sender, subject)))
                    subjects << subject + u':' + mark->who;
        subjects.sort();
        return subjects;
    };
    // Nothing is marked the first time: there is no "last time" yet.
    auto bert = std::make_unique<SeenChanges>(m_db->location(), u"bert"_s);
    bert->refresh(*m_bert);
    QCOMPARE(marks(*bert), QStringList());

    write(*m_anna, u"anna"_s, u"Neu"_s);
    write(*m_bert, u"bert"_s, u"Meins"_s);
    write(*m_anna, u"anna"_s, u"Gesehen"_s);
    TestDatabase::writeAsProgram(
        *m_bert, {uR"(UPDATE notiz SET "Notiz" = 'b' WHERE "Betref" = 'Vorher')"_s});
    bert->refresh(*m_bert);
    QCOMPARE(marks(*bert), QStringList({u"Gesehen:anna"_s, u"Neu:anna"_s}));

    // Looked at, a note's mark goes, also for the next program run.
    bert->clear(noteAt(u"anna"_s, u"Gesehen"_s));
    bert.reset(); // written as the window closes
    bert = std::make_unique<SeenChanges>(m_db->location(), u"bert"_s);
    bert->refresh(*m_bert);
    QCOMPARE(marks(*bert), QStringList({u"Neu:anna"_s}));
    // A later change marks it again.
    TestDatabase::writeAsProgram(
        *m_anna, {uR"(UPDATE notiz SET "Notiz" = 'c' WHERE "Betref" = 'Gesehen')"_s});
    bert->refresh(*m_bert);
    QCOMPARE(marks(*bert), QStringList({u"Gesehen:anna"_s, u"Neu:anna"_s}));
    // A second change keeps the first one not seen, with the next program run too: the
    // note as last seen is the one before it.
    const quint64 gesehen = noteAt(u"anna"_s, u"Gesehen"_s);
    const qint64 firstUnseen = ChangeJournal::lastId(*m_bert);
    QCOMPARE(bert->firstUnseenOf(gesehen), firstUnseen);
    TestDatabase::writeAsProgram(
        *m_anna, {uR"(UPDATE notiz SET "Notiz" = 'd' WHERE "Betref" = 'Gesehen')"_s});
    bert->refresh(*m_bert);
    QVERIFY(ChangeJournal::lastId(*m_bert) > firstUnseen);
    bert.reset();
    bert = std::make_unique<SeenChanges>(m_db->location(), u"bert"_s);
    bert->refresh(*m_bert);
    QCOMPARE(bert->firstUnseenOf(gesehen), firstUnseen);
    QCOMPARE(bert->firstUnseenOf(noteAt(u"anna"_s, u"Vorher"_s)), 0);

    // Another user's state is their own; a broken file starts afresh, with no marks.
    SeenChanges anna(m_db->location(), u"anna"_s);
    QVERIFY(anna.filePath() != bert->filePath());
    const QString path = bert->filePath();
    bert.reset();
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ZXSEEN2\nbroken");
    }
    bert = std::make_unique<SeenChanges>(m_db->location(), u"bert"_s);
    bert->refresh(*m_bert);
    QCOMPARE(marks(*bert), QStringList());
    QVERIFY(bert->filePath().startsWith(m_config->stateDir() + u"/zettlix/"_s));
}

void TestJournal::settledMarksAreKeptForAMonth()
{
    SeenChanges bert(m_db->location(), u"bert"_s);
    bert.begin(*m_bert);
    // Changes of two hours and of a month ago (entries another program left), and one of
    // now. The older are read once and kept with the state: the journal is read from
    // after them, even when they are gone from it.
    const QString entry =
        uR"(INSERT INTO zettlix_journal (at, kind, "Zeitmarke", "Absender", "Betref", "Privat", who)
        VALUES (%1, 'changed', '2026-12-15 10:00:00', 'anna', '%2', FALSE, 'anna'))"_s;
    const QString ago = TestDatabase::isPostgres()
                            ? u"timezone('UTC', now()) - interval '%1 hours'"_s
                            : u"strftime('%Y-%m-%d %H:%M:%S', 'now', '-%1 hours')"_s;
    m_db->runForeignSql(entry.arg(ago.arg(24 * 31), u"Vor einem Monat"_s) + u";"_s +
                        entry.arg(ago.arg(2), u"Vor zwei Stunden"_s));
    TestDatabase::writeAsProgram(
        *m_anna,
        {uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Jetzt', 'a', FALSE))"_s
             .arg(Columns)});
    const auto subjects = [](const SeenChanges& seen) {
        QStringList result;
        for (const QString& subject : {u"Vor einem Monat"_s, u"Vor zwei Stunden"_s, u"Jetzt"_s})
            if (seen.markOf(noteAt(u"anna"_s, subject)))
                result << subject;
        result.sort();
        return result;
    };
    bert.refresh(*m_bert);
    QCOMPARE(subjects(bert), QStringList({u"Jetzt"_s, u"Vor zwei Stunden"_s}));
    bert.save();
    m_db->runForeignSql(u"DELETE FROM zettlix_journal WHERE at < %1"_s.arg(ago.arg(1)));
    SeenChanges again(m_db->location(), u"bert"_s);
    again.refresh(*m_bert);
    QCOMPARE(subjects(again), QStringList({u"Jetzt"_s, u"Vor zwei Stunden"_s}));
}

void TestJournal::stateFilesOfOtherKindsAreSetAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("thing");
    for (const char* kind : {"seen", "drafts"})
        for (const char* thing : {"pipe", "folder", "huge file"})
            QTest::newRow(QByteArray(kind) + ", " + thing) << kind << thing;
}

void TestJournal::stateFilesOfOtherKindsAreSetAside()
{
    // A pipe nobody writes to would hang every start; a monstrous file would take the
    // memory. Either is moved out of the way, and the program starts afresh.
    QFETCH(QString, kind);
    QFETCH(QString, thing);
    const QString path =
        kind == u"seen"
            ? SeenChanges(m_db->location(), u"bert"_s).filePath()
            : StateFolder::filePath(m_db->location().stateFileName(u"drafts"_s, u"bert"_s));
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    if (thing == u"pipe")
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    else if (thing == u"folder")
        QVERIFY(QDir().mkdir(path));
    else {
        QFile huge(path);
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(qint64(65) << 20));
    }
    if (kind == u"seen") {
        SeenChanges bert(m_db->location(), u"bert"_s);
        bert.refresh(*m_bert);
        bert.save();
    } else {
        Drafts drafts(m_db->location(), u"bert"_s);
        QVERIFY(drafts.all().isEmpty());
        drafts.keep({false, u"2026-12-15 10:00:00"_s, u"bert"_s, u"Neu"_s, false, {}, u"x"_s, {}});
    }
    QVERIFY(QFileInfo::exists(path + u".unusable"_s));
    QVERIFY(QFileInfo(path).isFile() && QFileInfo(path).size() < (1 << 20));
}

QString TestJournal::savedMarkOfAnnasNote() const
{
    SeenChanges bert(m_db->location(), u"bert"_s);
    bert.refresh(*m_bert);
    TestDatabase::writeAsProgram(
        *m_anna,
        {uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Jetzt', 'a', FALSE))"_s
             .arg(Columns)});
    bert.refresh(*m_bert);
    if (!bert.markOf(noteAt(u"anna"_s, u"Jetzt"_s)))
        qFatal("anna's note is not marked");
    bert.save();
    return bert.filePath();
}

void TestJournal::aCraftedStateHeaderStartsAfresh()
{
    // Numbers in the header that this program never writes (a base past what is settled,
    // or one where a mark's number would overflow) are refused: the program starts afresh
    // instead of losing the marks, or computing beyond a 64-bit integer.
    QFile file(savedMarkOfAnnasNote());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(16)); // after the magic and the settled number: the marks' base
    QDataStream(&file) << std::numeric_limits<qint64>::max();
    file.close();

    SeenChanges again(m_db->location(), u"bert"_s);
    again.refresh(*m_bert);
    QVERIFY(!again.markOf(noteAt(u"anna"_s, u"Jetzt"_s)));
    again.save();
    SeenChanges afterwards(m_db->location(), u"bert"_s);
    afterwards.refresh(*m_bert);
    QCOMPARE(afterwards.count(), again.count());
}

void TestJournal::theStateOfTheZettlixBeforeKeepsItsMarks()
{
    // The same state as the Zettlix before wrote it: its magic, and marks of 24 bytes.
    const QString path = savedMarkOfAnnasNote();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray state = file.readAll();
    file.close();
    QCOMPARE(state.left(8), "ZXSEEN3\n"_ba);
    state[6] = '2';
    QByteArray mark = state.right(32);
    state.chop(32);
    state += mark.left(24);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(state);
    file.close();

    SeenChanges again(m_db->location(), u"bert"_s);
    again.refresh(*m_bert);
    const quint64 jetzt = noteAt(u"anna"_s, u"Jetzt"_s);
    QVERIFY(again.markOf(jetzt));
    QCOMPARE(again.firstUnseenOf(jetzt), ChangeJournal::lastId(*m_bert));

    // The JSON file of the Zettlix before that, which may list one note under two texts of
    // its time stamp, its later change first: the earlier is the first not seen.
    const qint64 last = ChangeJournal::lastId(*m_bert);
    QFile::remove(path);
    QFile old(QString(path).replace(u".state"_s, u".json"_s));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(uR"({"settled": %1, "marks": {
                     "2026-12-15 10:00:00annaJetzt": [%1, 1, "anna", %2],
                     "2026-12-15T10:00:00annaJetzt": [%3, 1, "anna", %2]}})"_s.arg(last)
                  .arg(QDateTime::currentSecsSinceEpoch())
                  .arg(last - 1)
                  .toUtf8());
    old.close();
    {
        SeenChanges converted(m_db->location(), u"bert"_s);
        converted.refresh(*m_bert);
        QCOMPARE(converted.firstUnseenOf(jetzt), last - 1);
    }
    SeenChanges written(m_db->location(), u"bert"_s);
    written.refresh(*m_bert);
    QCOMPARE(written.firstUnseenOf(jetzt), last - 1);
}

void TestJournal::stateIsTheUsersAlone_data()
{
    QTest::addColumn<QString>("connection");
    QTest::newRow("keyword=value") << "host=db password=%1 dbname=z";
    QTest::newRow("semicolons") << "host=db;password=%1;dbname=z";
    QTest::newRow("URI") << "postgresql://anna:%1@db/z";
    QTest::newRow("URI parameter") << "postgresql://db/z?password=%1";
    QTest::newRow("URI as the database name") << "dbname=postgresql://anna:%1@db/z";
}

void TestJournal::stateIsTheUsersAlone()
{
    QFETCH(QString, connection);
    const auto modeOf = [](const QString& path) {
        struct stat info
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                       : -1;
    };
    const mode_t oldMask = ::umask(0022);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
    // An older Zettlix made the folder open to others.
    const QString folder = m_config->stateDir() + u"/zettlix"_s;
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);

    DatabaseLocation location = m_db->location();
    location.kind = DatabaseLocation::Kind::Postgres;
    location.connection = connection.arg(u"Geheim-5150"_s);
    DatabaseLocation newPassword = location;
    newPassword.connection = connection.arg(u"Anderes-0815"_s);
    SeenChanges bert(location, u"bert"_s);
    // The name tells nothing of the password: another one names the same file.
    QCOMPARE(bert.filePath(), SeenChanges(newPassword, u"bert"_s).filePath());
    bert.begin(*m_bert);
    QFile file(bert.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(content.contains("bert") && !content.contains("Geheim"), content.constData());
    QCOMPARE(modeOf(bert.filePath()), 0600);
    QCOMPARE(modeOf(folder), 0700);
}

void TestJournal::privateEntriesAreTheAuthorsAlone()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server's rules: PostgreSQL only");
    TestDatabase::writeAsProgram(
        *m_anna,
        {uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Tagebuch', 'a', TRUE))"_s
             .arg(Columns),
         uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Offen', 'a', FALSE))"_s
             .arg(Columns)});
    QCOMPARE(journal(*m_anna), QStringList({u"new Tagebuch by anna"_s, u"new Offen by anna"_s}));
    QCOMPARE(journal(*m_bert), QStringList({u"new Offen by anna"_s}));
    // psql as bert, asking straight.
    QCOMPARE(TestDatabase::rawSql(*m_bert, uR"(SELECT * FROM zettlix_journal WHERE "Privat")"_s),
             0);
}

void TestJournal::onlyTheTriggerWritesTheJournal()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server's rules: PostgreSQL only");
    TestDatabase::writeAsProgram(
        *m_anna,
        {uR"(INSERT INTO notiz (%1) VALUES ('2026-12-15 10:00:00', 'anna', 'Plan', 'a', FALSE))"_s
             .arg(Columns)});
    Session& bert = *m_bert;
    // Entries under another name, changed or removed, and the trigger's function called
    // or hung on a table of bert's own: all refused.
    for (
        const QString& sql :
        {uR"(INSERT INTO zettlix_journal (at, kind, "Zeitmarke", "Absender", "Betref", "Privat", who)
              VALUES (now(), 'new', now(), 'anna', 'Falsch', FALSE, 'anna'))"_s,
         u"UPDATE zettlix_journal SET who = 'bert'"_s, u"DELETE FROM zettlix_journal"_s,
         u"SELECT public.zettlix_journal_note()"_s,
         u"CREATE TEMP TABLE mine (LIKE public.notiz)"_s}) {
        const int result = TestDatabase::rawSql(bert, sql);
        if (sql.startsWith(u"CREATE TEMP"_s))
            QVERIFY2(result >= 0, qPrintable(sql));
        else
            QVERIFY2(result == -1, qPrintable(sql));
    }
    QCOMPARE(TestDatabase::rawSql(bert,
                                  u"CREATE TRIGGER j AFTER INSERT ON pg_temp.mine FOR EACH ROW "
                                  u"EXECUTE FUNCTION public.zettlix_journal_note()"_s),
             -1);
    // A temporary table of the journal's name changes nothing for the trigger.
    QVERIFY(TestDatabase::rawSql(
                bert, u"CREATE TEMP TABLE zettlix_journal (LIKE public.zettlix_journal)"_s) >= 0);
    TestDatabase::writeAsProgram(bert, {uR"(UPDATE notiz SET "Notiz" = 'b' WHERE %1)"_s.arg(Key)});
    QCOMPARE(journal(*m_anna), QStringList({u"new Plan by anna"_s, u"changed Plan by bert"_s}));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
