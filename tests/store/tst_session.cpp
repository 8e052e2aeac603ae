/*
 * Tests how an alias name becomes a database location, how a session opens that location, and how
 * sessions report changes, lock waits and server errors. A test either builds a private set of XDG
 * folders with TempXdg and resolves an alias from a file written there, or takes a TestDatabase
 * and opens sessions on it. TestDatabase::isPostgres() tells which engine the run uses, and tests
 * tied to one engine skip themselves on the other. The environment, the umask and the named Qt
 * connections belong to the whole process, so a test that changes one of them also undoes the
 * change.
 */
#include "DatabaseLocation.h"
#include "Engine.h"
#include "Errors.h"
#include "Session.h"
#include "SqliteEngine.h"
#include "TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace zettlix;
using namespace Qt::StringLiterals;
using test::TestDatabase;

namespace {

// XDG directories of one test.
class TempXdg
{
public:
    // Points the three variables into the temporary folder. The folders themselves are not created
    // here, so a test starts with no configuration and no data until writeConfig() or the code
    // under test makes some.
    TempXdg()
    {
        // The old values are read before the first qputenv() below, or the destructor would
        // restore the temporary paths. Keeping the bare name pointers is fine because they point
        // to string literals, which live as long as the program.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME"})
            m_saved.append({name, qgetenv(name)});
        qputenv("XDG_CONFIG_HOME", path(u"config"_s).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", path(u"etc-xdg"_s).toLocal8Bit());
        qputenv("XDG_DATA_HOME", path(u"data"_s).toLocal8Bit());
    }
    // The body runs before the members are destroyed, so the environment stops pointing into the
    // folder before QTemporaryDir deletes it.
    ~TempXdg()
    {
        // qgetenv() gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing. Testing isNull() keeps the two apart, so an unset variable is
        // unset again instead of being left empty.
        for (const auto& [name, value] : m_saved)
            value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    QString path(const QString& sub) const { return m_dir.filePath(sub); }
    // dir is the name given in the constructor, "config" for the user's file or "etc-xdg" for the
    // system's. For "config" the content ends up in config/zettlix/aliases.conf below the
    // temporary folder.
    void writeConfig(const QString& dir, const QByteArray& content) const
    {
        QDir().mkpath(path(dir) + u"/zettlix"_s);
        QFile file(path(dir) + u"/zettlix/aliases.conf"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private:
    // Declared first and so already built when the constructor body calls path().
    QTemporaryDir m_dir;
    QList<std::pair<const char*, QByteArray>> m_saved;
};

// Turns a thrown Exception into its message so that a test can look for words in it. When nothing
// is thrown the result is a fixed text, which makes the search for the expected words fail and
// shows up in the failure output. Other exception types pass through.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.message();
    }
    return u"<no error>"_s;
}

// Gives the first column of the first row, read over the session's own connection, which matters
// for settings such as busy_timeout that belong to a connection. A failed query or an empty result
// gives an invalid QVariant, which converts to 0 or an empty string.
QVariant scalar(Session& session, const QString& sql)
{
    QSqlQuery query(session.database());
    if (!query.exec(sql) || !query.next())
        return {};
    return query.value(0);
}

int modeOf(const QString& path)
{
    struct stat info
    {
    };
    // The mask keeps the nine permission bits and drops the file type and the setgid and sticky
    // bits, so a regular file with mode 0100660 comes back as 0660. A file that is not there gives
    // -1, which equals no expected mode.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// The same moment as the '2026-12-15 10:00:00' written out in the SQL texts below, so rows added
// through addNote() and rows from another program carry matching times.
const QDateTime Stamp(QDate(2026, 12, 15), QTime(10, 0));

// Records what a watch reports.
struct Reports
{
    QList<TableChange> changes;
    // The returned function keeps a pointer to this object. A Reports must therefore stay in place
    // and outlive the watch it is given to, which is why the tests declare it before the watch.
    Session::ChangeCallback callback()
    {
        return [this](const TableChange& change) { changes.append(change); };
    }
    // Joins the reports in the order they came, such as "notiz:own" or "notiz:foreign". No reports
    // give an empty string, and a table reported twice shows up twice, so comparing the text also
    // checks the number of reports.
    QString text() const
    {
        QStringList parts;
        for (const auto& change : changes)
            parts << change.table + (change.foreign ? u":foreign"_s : u":own"_s);
        return parts.join(u' ');
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own and pairs a slot with the one of the same
// name ending in _data, whose rows it repeats the test for. The column names in addColumn() must
// match the variable names in QFETCH().
class TestSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolvesAlias_data();
    void resolvesAlias();
    void unreadableConfigurationIsAnError();
    void defaultDatabaseIsCreatedWithSchema();
    void unusableLocationsFailClearly_data();
    void unusableLocationsFailClearly();
    void sharedFolderGetsGroupWritableFiles_data();
    void sharedFolderGetsGroupWritableFiles();
    void waitsForAnotherWriter();
    void reportsWhoChangedATable_data();
    void reportsWhoChangedATable();
    void laterWatchesHearFirstAndEndCleanly();
    void probeLooksAtOneTable();
    void timerAsksTheServerOnlyWhenNotified();
    void serverMustKnowTheLoginName();
    void serverMessagesAreInTheProgramsLanguage();
    void messagesNeverShowAPassword_data();
    void messagesNeverShowAPassword();
    void driverMessagesNeverShowAPassword_data();
    void driverMessagesNeverShowAPassword();
    void notificationsCarryNoNoteContent();
    void aReadOnlySpellEnds();
    void othersWritesStayInSight_data();
    void othersWritesStayInSight();
};

// The expected text has three forms: "sqlite:" and a path, "postgres:" and a connection string, or
// "error:" and a part of the message. A null array for user or system means that file is not
// written at all, which differs from a file with nothing useful in it.
void TestSession::resolvesAlias_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing configured") << QByteArray() << QByteArray() << "sqlite:DEFAULT";
    QTest::newRow("user file") << QByteArray("[Zettlix]\nEngine=sqlite\nPath=/srv/notes/z.db\n")
                               << QByteArray() << "sqlite:/srv/notes/z.db";
    QTest::newRow("engine defaults to sqlite")
        << QByteArray("[zettlix]\nPath=/srv/a.db\n") << QByteArray() << "sqlite:/srv/a.db";
    QTest::newRow("system file") << QByteArray() << QByteArray("[Zettlix]\nPath=/srv/sys.db\n")
                                 << "sqlite:/srv/sys.db";
    QTest::newRow("user before system")
        << QByteArray("[Zettlix]\nPath=/srv/user.db\n")
        << QByteArray("[Zettlix]\nPath=/srv/sys.db\n") << "sqlite:/srv/user.db";
    // A file with nothing but comments and blank lines counts as no configuration, so the search
    // goes on to the system file.
    QTest::newRow("comments only configure nothing")
        << QByteArray("# [Zettlix]\n; Path=/srv/x.db\n\n")
        << QByteArray("[Zettlix]\nPath=/srv/sys.db\n") << "sqlite:/srv/sys.db";
    // Section, key and engine names are matched without regard to case, blanks around them are
    // dropped, and the quotes around the value go too. Only the first = separates key from value,
    // since the connection string holds more of them.
    QTest::newRow("quoted value, blanks, any case")
        << QByteArray("  [ZETTLIX]  \n engine = postgresql \nconnection = \"host=h dbname=d\"\n")
        << QByteArray() << "postgres:host=h dbname=d";
    // A configuration that exists is never passed over for a private default database.
    QTest::newRow("misspelled section")
        << QByteArray("[Zetlix]\nPath=/srv/x.db\n") << QByteArray("[Zettlix]\nPath=/srv/sys.db\n")
        << "error::1: [Zetlix]";
    QTest::newRow("misspelled key") << QByteArray("[Zettlix]\nEngnie=postgresql\n") << QByteArray()
                                    << "error::2: unknown setting \"Engnie\"";
    QTest::newRow("line without =")
        << QByteArray("[Zettlix]\nPath /srv/x.db\n") << QByteArray() << "error::2:";
    QTest::newRow("setting before a section")
        << QByteArray("Path=/srv/x.db\n[Zettlix]\n") << QByteArray() << "error::1:";
    QTest::newRow("setting given twice")
        << QByteArray("[Zettlix]\nPath=/srv/a.db\nPath=/srv/b.db\n") << QByteArray()
        << "error::3: Path= is given twice";
    QTest::newRow("unclosed section")
        << QByteArray("[Zettlix\nPath=/srv/a.db\n") << QByteArray() << "error::1:";
    // The value itself contains a =, so everything after the first one has to survive as
    // "service=zettlix".
    QTest::newRow("postgresql") << QByteArray(
                                       "[Zettlix]\nEngine=postgresql\nConnection=service=zettlix\n")
                                << QByteArray() << "postgres:service=zettlix";
    QTest::newRow("relative path") << QByteArray("[Zettlix]\nPath=notes.db\n") << QByteArray()
                                   << "error:needs an absolute Path=";
    QTest::newRow("unknown engine") << QByteArray("[Zettlix]\nEngine=paradox\n") << QByteArray()
                                    << "error::2: unknown engine \"paradox\"";
    QTest::newRow("postgresql without connection") << QByteArray("[Zettlix]\nEngine=postgresql\n")
                                                   << QByteArray() << "error:needs Connection=";
}

void TestSession::resolvesAlias()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, system);
    QFETCH(QString, expected);
    TempXdg xdg;
    if (!user.isNull())
        xdg.writeConfig(u"config"_s, user);
    if (!system.isNull())
        xdg.writeConfig(u"etc-xdg"_s, system);
    try {
        const DatabaseLocation location = AliasConfig::resolve(u"Zettlix"_s);
        QString got = location.kind == DatabaseLocation::Kind::Sqlite
                          ? u"sqlite:"_s + location.path
                          : u"postgres:"_s + location.connection;
        // The default path lies in a temporary folder with a new name on each run, so it is
        // replaced by a fixed word that the table can hold.
        got.replace(xdg.path(u"data"_s) + u"/zettlix/Zettlix.db"_s, u"DEFAULT"_s);
        QCOMPARE(got, expected);
        // The default location comes from no file, so configFile is empty exactly in that case.
        // Every other location has to name the file it was read from.
        QCOMPARE(location.configFile.isEmpty(), expected.endsWith(u"DEFAULT"));
    } catch (const EDatabaseError& e) {
        // Also catches a row that should have resolved but threw. The opposite case, an error row
        // that resolves, fails at the comparison of got with expected above.
        QVERIFY2(expected.startsWith(u"error:"), qPrintable(e.message()));
        // mid(6) cuts off "error:", so "error::2: unknown engine" leaves ":2: unknown engine" to
        // be found in the message.
        QVERIFY2(e.message().contains(expected.mid(6)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(u"aliases.conf"), qPrintable(e.message()));
    }
}

void TestSession::unreadableConfigurationIsAnError()
{
    TempXdg xdg;
    // A folder, or a pipe nobody writes to, where the file should be.
    const QString file = xdg.path(u"config/zettlix/aliases.conf"_s);
    // mkpath() makes a folder at every step of the path, the last one named aliases.conf.
    QVERIFY(QDir().mkpath(file));
    QString error = errorOf([] { AliasConfig::resolve(u"Zettlix"_s); });
    QVERIFY2(error.contains(file) && error.contains(u"not a file"_s), qPrintable(error));
    // The folder has to go first, because mkfifo() fails when the name is taken.
    QVERIFY(QDir().rmdir(file));
    // Opening a pipe for reading normally blocks until someone opens it for writing. The kind of
    // file must be found out before it is opened, or this test would hang instead of getting a
    // message.
    QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
    error = errorOf([] { AliasConfig::resolve(u"Zettlix"_s); });
    QVERIFY2(error.contains(file) && error.contains(u"not a file"_s), qPrintable(error));
}

// Follows one database from its first opening through a write to a later opening. The handle goes
// out of scope at the end of each block, so this test holds no session when it asks for the next
// one.
void TestSession::defaultDatabaseIsCreatedWithSchema()
{
    if (TestDatabase::isPostgres())
        QSKIP("SQLite only");
    TempXdg xdg;
    const QString path = xdg.path(u"data/zettlix/Zettlix.db"_s);
    QVERIFY(!QFile::exists(path));
    {
        auto session = Session::forAlias(u"Zettlix"_s);
        QCOMPARE(Session::forAlias(u"Zettlix"_s), session); // one session per alias
        QVERIFY(QFile::exists(path));
        QCOMPARE(scalar(*session, u"PRAGMA journal_mode"_s).toString(), u"wal"_s);
        // user_version is stored in the database file, and the "newer schema" row further down
        // relies on the same number being compared on opening.
        QCOMPARE(scalar(*session, u"PRAGMA user_version"_s).toInt(), SqliteEngine::SchemaVersion);
        QCOMPARE(
            scalar(
                *session,
                u"SELECT COUNT(*) FROM sqlite_master WHERE name IN ('notiz', 'no_loe', 'zettlix_changes')"_s)
                .toInt(),
            3);
        // The wait for a lock is a setting of the connection and is not stored in the file, so it
        // has to be set on each opening.
        QCOMPARE(scalar(*session, u"PRAGMA busy_timeout"_s).toInt(), Engine::LockWaitMs);
    }
    // Opening again keeps what is there.
    {
        auto session = Session::forAlias(u"Zettlix"_s);
        session->execSql(
            uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'a', 'b', NULL, FALSE))"_s);
    }
    auto session = Session::forAlias(u"Zettlix"_s);
    QCOMPARE(scalar(*session, u"SELECT COUNT(*) FROM notiz"_s).toInt(), 1);
}

void TestSession::unusableLocationsFailClearly_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("folder missing") << "missing folder"
                                    << "does not exist";
    QTest::newRow("not a database") << "garbage"
                                    << "Cannot open database \"Zettlix\"";
    QTest::newRow("newer schema") << "newer"
                                  << "made by a newer Zettlix";
}

// Each situation has to give a message that names the reason, the database path and the
// configuration file, so that the user knows which setting to change.
void TestSession::unusableLocationsFailClearly()
{
    if (TestDatabase::isPostgres())
        QSKIP("SQLite only");
    QFETCH(QString, situation);
    QFETCH(QString, message);
    TempXdg xdg;
    QString path = xdg.path(u"shared/notes.db"_s);
    QDir().mkpath(xdg.path(u"shared"_s));
    if (situation == u"missing folder")
        path = xdg.path(u"nowhere/notes.db"_s);
    if (situation == u"garbage") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file needs some content that is not a SQLite header, because SQLite takes an empty
        // file for a new, empty database.
        file.write(QByteArray(4096, 'x'));
    }
    if (situation == u"newer") {
        // The shell creates the file and marks it with a schema version of 99. The row holds as
        // long as SqliteEngine::SchemaVersion stays below that.
        QProcess::execute(u"sqlite3"_s, {path, u"PRAGMA user_version = 99"_s});
    }
    xdg.writeConfig(u"config"_s, "[Zettlix]\nPath=" + path.toUtf8() + "\n");
    const QString error = errorOf([] { Session(AliasConfig::resolve(u"Zettlix"_s)); });
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains(u"aliases.conf"), qPrintable(error));
    // A folder named in the configuration is not created when it is missing, unlike the one for
    // the default database. Otherwise a mistyped path would quietly lead to a new, empty database.
    if (situation == u"missing folder")
        QVERIFY(!QFileInfo::exists(xdg.path(u"nowhere"_s)));
}

// The modes are octal, with a leading 2 for setgid and 3 for setgid and sticky. The folders with
// setgid and group write expect 0660, the others 0600, whatever the umask. With 0022 the umask
// alone would take away the group's write bit, and with 0002 it would leave others their read bit,
// so the result cannot come from the umask.
void TestSession::sharedFolderGetsGroupWritableFiles_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("fileMode");
    // Whatever the umask, nobody outside the group reads the notes.
    QTest::newRow("group folder, umask 0002") << 02770 << 0002 << 0660;
    QTest::newRow("group folder, umask 0022") << 02775 << 0022 << 0660;
    QTest::newRow("sticky group folder") << 03770 << 0022 << 0660;
    QTest::newRow("private folder, umask 0002") << 0755 << 0002 << 0600;
    QTest::newRow("private folder, umask 0022") << 0700 << 0022 << 0600;
}

void TestSession::sharedFolderGetsGroupWritableFiles()
{
    if (TestDatabase::isPostgres())
        QSKIP("SQLite only");
    QFETCH(int, folderMode);
    QFETCH(int, mask);
    QFETCH(int, fileMode);
    TempXdg xdg;
    const QString dir = xdg.path(u"group"_s);
    QDir().mkpath(dir);
    // chmod() is not subject to the umask, so the folder gets exactly the mode of the row.
    QVERIFY(::chmod(QFile::encodeName(dir).constData(), mode_t(folderMode)) == 0);
    xdg.writeConfig(u"config"_s, "[Zettlix]\nPath=" + dir.toUtf8() + "/Zettlix.db\n");
    const mode_t oldMask = ::umask(mode_t(mask));
    // The umask belongs to the process and QCOMPARE returns early on failure, so a guard restores
    // it. Being declared before the session, it runs after the session has closed, and files made
    // until then still fall under the row's umask.
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
    Session session(AliasConfig::resolve(u"Zettlix"_s));
    session.execSql(
        uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'a', 'b', NULL, FALSE))"_s);
    // SQLite keeps the -wal and -shm files beside the database while a connection uses it in WAL
    // mode, so they are checked while the session is still open. Other users need write access to
    // all three to share the database.
    for (const char* suffix : {"", "-wal", "-shm"})
        QCOMPARE(modeOf(dir + u"/Zettlix.db"_s + QLatin1String(suffix)), fileMode);
}

// A write that meets a lock has to wait for it instead of failing at once. The shell takes the
// lock, and addNote() must get through once the shell has committed.
void TestSession::waitsForAnotherWriter()
{
    if (TestDatabase::isPostgres())
        QSKIP("SQLite only");
    TestDatabase db;
    auto session = db.open();
    // Another program holds the write lock for a while.
    QProcess holder;
    holder.start(u"sqlite3"_s, {db.location().path});
    QVERIFY(holder.waitForStarted());
    // BEGIN IMMEDIATE takes the write lock at the start. Counting to a million inside the
    // transaction only spends time, so that the lock is held for a while before COMMIT.
    holder.write("BEGIN IMMEDIATE;\n"
                 "INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'shell', 'x', NULL, FALSE);\n"
                 "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000)"
                 " SELECT count(*) FROM c;\nCOMMIT;\n.quit\n");
    // Gives the shell time to start reading its input and take the lock before this side writes.
    QTest::qWait(100);
    QElapsedTimer clock;
    clock.start();
    db.addNote(*session, u"notiz"_s, Stamp, u"anna"_s, u"y"_s, {}, false);
    QVERIFY(holder.waitForFinished());
    // One row from the shell and one from the session: neither write was lost.
    QCOMPARE(db.count(*session, u"notiz"_s), 2);
}

// The writers act one after the other and a single check follows, so several writes to a table
// come out as one report. One foreign write among them makes the report foreign, in whichever
// order they came.
void TestSession::reportsWhoChangedATable_data()
{
    QTest::addColumn<QStringList>("writers");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing") << QStringList{} << "";
    QTest::newRow("own insert") << QStringList{u"own"_s} << "notiz:own";
    QTest::newRow("own writes, several") << QStringList{u"own"_s, u"own"_s} << "notiz:own";
    QTest::newRow("another session") << QStringList{u"other"_s} << "notiz:foreign";
    QTest::newRow("another program") << QStringList{u"shell"_s} << "notiz:foreign";
    QTest::newRow("own then foreign") << QStringList{u"own"_s, u"other"_s} << "notiz:foreign";
    QTest::newRow("foreign then own") << QStringList{u"shell"_s, u"own"_s} << "notiz:foreign";
    QTest::newRow("own rolled back") << QStringList{u"rolled back"_s} << "";
    QTest::newRow("other table only") << QStringList{u"bin"_s} << "";
}

void TestSession::reportsWhoChangedATable()
{
    QFETCH(QStringList, writers);
    QFETCH(QString, expected);
    TestDatabase db;
    auto mine = db.open();
    auto other = db.open();
    Reports reports;
    // Registered before the first write, so that whatever the writers do counts as a change since
    // then.
    auto watch = mine->watchTable(u"notiz"_s, reports.callback());
    int n = 0;
    for (const QString& writer : writers) {
        // Gives each row its own subject, s0, s1 and so on, because the rows of one run share the
        // same time.
        const QString subject = u"s%1"_s.arg(n++);
        if (writer == u"own" || writer == u"rolled back") {
            Session::Transaction transaction(*mine);
            // noteWrite() marks the coming change as the session's own and is called in the same
            // transaction as the write. In the "rolled back" case the transaction ends without
            // commit(), and the mark must then leave no report behind.
            mine->noteWrite(u"notiz"_s);
            db.addNote(*mine, u"notiz"_s, Stamp, u"me"_s, subject, {}, false);
            if (writer == u"own")
                transaction.commit();
        } else if (writer == u"other") {
            Session::Transaction transaction(*other);
            // The mark counts only for the session it was made on. For mine this write is foreign,
            // although it comes from the same program.
            other->noteWrite(u"notiz"_s);
            db.addNote(*other, u"notiz"_s, Stamp, u"you"_s, subject, {}, false);
            transaction.commit();
        } else if (writer == u"bin") {
            db.runForeignSql(
                uR"(INSERT INTO no_loe ("Zeitmarke", "Absender", "Betref", "Privat") VALUES ('2026-12-15 10:00:00', 'x', 'y', FALSE))"_s);
        } else {
            db.runForeignSql(
                uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'shell', '%1', NULL, FALSE))"_s
                    .arg(subject));
        }
    }
    // Changes are collected and delivered by this call, so the reports are complete as soon as it
    // returns.
    mine->checkForChanges();
    QCOMPARE(reports.text(), expected);
    // Reported once.
    reports.changes.clear();
    mine->checkForChanges();
    QCOMPARE(reports.text(), QString());
}

// Checks the order in which several watches on one table are called, newest first, and what
// happens as they end in different orders. Resetting the pointer returned by watchTable() ends
// that watch.
void TestSession::laterWatchesHearFirstAndEndCleanly()
{
    TestDatabase db;
    auto mine = db.open();
    QStringList order;
    auto first = mine->watchTable(u"notiz"_s, [&](const TableChange&) { order << u"first"_s; });
    auto second = mine->watchTable(u"notiz"_s, [&](const TableChange&) { order << u"second"_s; });
    db.runForeignSql(
        uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'x', 'y', NULL, FALSE))"_s);
    mine->checkForChanges();
    QCOMPARE(order, (QStringList{u"second"_s, u"first"_s}));

    // Ending the later registration leaves the earlier one in place.
    second.reset();
    order.clear();
    db.runForeignSql(uR"(DELETE FROM notiz)"_s);
    mine->checkForChanges();
    QCOMPARE(order, QStringList{u"first"_s});

    // A watch that outlives its session ends quietly.
    first.reset();
    auto orphan = mine->watchTable(u"notiz"_s, [](const TableChange&) {});
    // The session goes while a watch still exists. Ending the watch afterwards must not reach back
    // into the session.
    mine.reset();
    orphan.reset();
}

void TestSession::probeLooksAtOneTable()
{
    TestDatabase db;
    auto mine = db.open();
    Reports notes;
    Reports bin;
    auto noteWatch = mine->watchTable(u"notiz"_s, notes.callback());
    auto binWatch = mine->watchTable(u"no_loe"_s, bin.callback());
    db.runForeignSql(
        uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'x', 'y', NULL, FALSE))"_s);
    db.runForeignSql(
        uR"(INSERT INTO no_loe ("Zeitmarke", "Absender", "Betref", "Privat") VALUES ('2026-12-15 10:00:00', 'x', 'y', FALSE))"_s);
    // Only the named table is looked at. The change to notiz has already happened by now, but has
    // to stay pending instead of being swallowed or reported here.
    mine->probe(u"no_loe"_s);
    QCOMPARE(notes.text(), QString());
    QCOMPARE(bin.text(), u"no_loe:foreign"_s);
    // The rest is for the engine-wide check.
    mine->checkForChanges();
    QCOMPARE(notes.text(), u"notiz:foreign"_s);
    // Still a single entry: what probe() has reported is not reported again by the full check.
    QCOMPARE(bin.text(), u"no_loe:foreign"_s);
}

void TestSession::timerAsksTheServerOnlyWhenNotified()
{
    // Hundreds of idle desktops would keep a server busy if every tick asked it.
    if (!TestDatabase::isPostgres())
        QSKIP("PostgreSQL only: SQLite's check reads nothing but a local file");
    TestDatabase db;
    auto mine = db.open();
    Reports notes;
    auto watch = mine->watchTable(u"notiz"_s, notes.callback());
    // Uses up the question that a new watch causes, so that the ticks below depend on a
    // notification alone.
    mine->checkForChanges(Session::Check::WhenHinted); // the first tick asks
    db.runForeignSql(
        uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:00', 'x', 'y', NULL, FALSE))"_s);
    // No notification has been read yet: the tick does not ask.
    mine->checkForChanges(Session::Check::WhenHinted);
    QCOMPARE(notes.text(), QString());
    // Once it has arrived, the next tick reports the change.
    QTRY_VERIFY_WITH_TIMEOUT(
        (mine->checkForChanges(Session::Check::WhenHinted), !notes.changes.isEmpty()), 5000);
    QCOMPARE(notes.text(), u"notiz:foreign"_s);
}

// Nothing is expected to listen on port 1 of the local machine, so the connection is refused at
// once and the test gets a system message without needing a server.
void TestSession::serverMessagesAreInTheProgramsLanguage()
{
    // libpq speaks the desktop's language; the sentence around its words is English, and
    // a message is one language throughout.
    if (!TestDatabase::isPostgres())
        QSKIP("PostgreSQL only");
    qputenv("LANGUAGE", "de");
    DatabaseLocation location;
    location.alias = u"Zettlix"_s;
    location.kind = DatabaseLocation::Kind::Postgres;
    location.connection = u"host=127.0.0.1 port=1 dbname=zettlix"_s;
    const QString error = errorOf([&] { Session session(location); });
    // Comes before the check, since QVERIFY2 leaves the function on failure and would otherwise
    // leave the variable set for the tests that follow.
    qunsetenv("LANGUAGE");
    QVERIFY2(error.contains(u"Connection refused"_s), qPrintable(error));
}

void TestSession::serverMustKnowTheLoginName()
{
    if (!TestDatabase::isPostgres())
        QSKIP("PostgreSQL only");
    TestDatabase db;
    DatabaseLocation other = db.location();
    // Asks the server for a different user than the one who is logged in on the desktop. The error
    // has to name both, the name the server knows and the login name.
    other.connection += u" user=postgres"_s;
    const QString error = errorOf([&] { Session session(other); });
    QVERIFY2(error.contains(u"knows you as \"postgres\""_s), qPrintable(error));
    QVERIFY2(error.contains(u"logged in as"_s), qPrintable(error));
    // The same database with its unchanged connection has to open, which shows that the extra user
    // was the reason for the refusal. There is nothing to compare, as the constructor throws on
    // failure.
    Session fine(db.location());
}

// Each row gives a connection string and the form in which describe() may show it. Everything but
// the password stays as it was written, including blanks, separators and the case of the keyword.
void TestSession::messagesNeverShowAPassword_data()
{
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "host=db password=geheim dbname=z"
                           << "host=db password=*** dbname=z";
    // After the C++ escapes the value reads 'ge heim\'x'. The blank and the escaped quote belong
    // to the password, so the masking has to run on to the last quote.
    QTest::newRow("quoted") << "password='ge heim\\'x' host=db"
                            << "password=*** host=db";
    QTest::newRow("spaced, upper case") << "PASSWORD = geheim"
                                        << "PASSWORD = ***";
    QTest::newRow("none") << "service=zettlix"
                          << "service=zettlix";
    QTest::newRow("URI, user and password") << "postgresql://anna:geheim@db:5432/zettlix"
                                            << "postgresql://anna:***@db:5432/zettlix";
    // The user name is empty, so the password starts right after the first colon of the user part.
    // The %40 in it is an encoded @ and does not end it.
    QTest::newRow("URI, password only") << "postgres://:ge%40heim@db"
                                        << "postgres://:***@db";
    QTest::newRow("URI, password parameter")
        << "postgresql://db/zettlix?sslmode=require&password=geheim&user=anna"
        << "postgresql://db/zettlix?sslmode=require&password=***&user=anna";
    QTest::newRow("URI, no password") << "postgresql://anna@db:5432/zettlix"
                                      << "postgresql://anna@db:5432/zettlix";
    // The driver takes a semicolon for a space.
    QTest::newRow("semicolons") << "host=db;password=geheim;dbname=z"
                                << "host=db;password=***;dbname=z";
    QTest::newRow("URI as the database name") << "host=db dbname=postgresql://anna:geheim@db/z"
                                              << "host=db dbname=postgresql://anna:***@db/z";
    // libpq ends a URI's password only at @ or /, and decodes a parameter's name too.
    QTest::newRow("URI password with # and ?") << "postgresql://anna:Ge#he?im@db/z"
                                               << "postgresql://anna:***@db/z";
    // %77 is the letter w, so the name decodes to "password". The shown text keeps the encoded
    // spelling and masks the value alone.
    QTest::newRow("URI, encoded parameter name") << "postgresql://db/z?pass%77ord=secretpw"
                                                 << "postgresql://db/z?pass%77ord=***";
}

// describe() only builds a text from the fields, so no server is needed and the test runs with
// either engine.
void TestSession::messagesNeverShowAPassword()
{
    QFETCH(QString, connection);
    QFETCH(QString, shown);
    DatabaseLocation location;
    location.alias = u"Zettlix"_s;
    location.kind = DatabaseLocation::Kind::Postgres;
    location.connection = connection;
    location.configFile = u"/etc/xdg/zettlix/aliases.conf"_s;
    QCOMPARE(location.describe(),
             u"database \"Zettlix\" (%1, set in /etc/xdg/zettlix/aliases.conf)"_s.arg(shown));
}

void TestSession::driverMessagesNeverShowAPassword_data()
{
    QTest::addColumn<QString>("connection");
    // Each is refused by the driver, whose message repeats what it was given.
    QTest::newRow("broken URI") << "postgresql://anna:Geheim-5150@no host/z";
    // %2F is an encoded slash, so the host is /nowhere, which libpq takes for the folder of a
    // local socket.
    QTest::newRow("URI as the database name")
        << "dbname=postgresql://anna:Geheim-5150@%2Fnowhere/z";
    // %2D is an encoded hyphen, so a message may repeat the password encoded or decoded. Both
    // forms begin with "Geheim", the part the test searches for.
    QTest::newRow("percent-encoded") << "postgresql://anna:Geheim%2D5150@%2Fnowhere/z";
    QTest::newRow("semicolons") << "host=/nowhere;password=Geheim-5150;dbname=z";
    QTest::newRow("quoted, broken") << "host=/nowhere password='Geheim-5150";
}

void TestSession::driverMessagesNeverShowAPassword()
{
    QFETCH(QString, connection);
    DatabaseLocation location;
    location.alias = u"Zettlix"_s;
    location.kind = DatabaseLocation::Kind::Postgres;
    location.connection = connection;
    location.configFile = u"/etc/xdg/zettlix/aliases.conf"_s;
    QString error;
    try {
        Session session(location);
    } catch (const EDBEngineError& e) {
        // The entries behind the exception carry texts of their own, so they are searched together
        // with the main message. If nothing is thrown, error stays empty and the check of its
        // beginning fails.
        error = e.message();
        for (const EngineErrorEntry& info : e.errors())
            error += u'\n' + info.message;
    }
    QVERIFY2(error.startsWith(u"Cannot open database \"Zettlix\""_s), qPrintable(error));
    QVERIFY2(!error.contains(u"Geheim"_s), qPrintable(error));
}

void TestSession::notificationsCarryNoNoteContent()
{
    if (!TestDatabase::isPostgres())
        QSKIP("PostgreSQL only");
    TestDatabase db;
    auto writer = db.open();
    // Another listener on the channel, as any user of the server could be.
    QSqlDatabase listener = QSqlDatabase::addDatabase(u"QPSQL"_s, u"listener"_s);
    // A plain Qt connection without a Session, so the payloads are seen just as the server sends
    // them.
    listener.setConnectOptions(db.location().connection);
    QVERIFY(listener.open());
    QStringList payloads;
    QObject::connect(listener.driver(), &QSqlDriver::notification,
                     [&](const QString&, QSqlDriver::NotificationSource, const QVariant& payload) {
                         payloads << payload.toString();
                     });
    // PostgreSQL delivers a notification only to those already listening, so the subscription has
    // to come before the write.
    QVERIFY(listener.driver()->subscribeToNotification(u"zettlix_changes"_s));
    db.addNote(*writer, u"notiz"_s, Stamp, u"anna"_s, u"Geheimer Betreff"_s, u"geheimer Text"_s,
               true);
    // Runs the event loop while waiting, which the driver needs to read the notification from its
    // socket.
    QTRY_COMPARE(payloads.size(), 1);
    QVERIFY(payloads[0].startsWith(u"notiz "_s));
    // The subject and the text both contain the word, once with a capital and once without, so one
    // search without regard to case covers the two.
    QVERIFY(!payloads[0].contains(u"geheim"_s, Qt::CaseInsensitive));
    QVERIFY(!payloads[0].contains(u"anna"_s));
    listener.close();
    // Qt warns that a connection is still in use if it is removed while a QSqlDatabase refers to
    // it, so the local handle is emptied first.
    listener = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"listener"_s);
}

void TestSession::othersWritesStayInSight_data()
{
    QTest::addColumn<bool>("secondSession");
    QTest::newRow("one session") << false;
    QTest::newRow("a second session opened and closed") << true;
}

// The program's connections keep their hold on the file, so that no other program takes
// itself for the last one and removes the -wal file they read through.
void TestSession::othersWritesStayInSight()
{
    QFETCH(bool, secondSession);
    TestDatabase db;
    auto mine = db.open();
    // Makes the session read once before anyone else writes, so that the counts below come from a
    // connection that was already in use.
    QCOMPARE(TestDatabase::count(*mine, u"notiz"_s), 0);
    if (secondSession) {
        // Closes again at the end of this block. On POSIX systems, closing any descriptor of a
        // file drops all locks the process holds on it, so this is the case in which mine could
        // lose its hold.
        auto second = db.open();
        QCOMPARE(TestDatabase::count(*second, u"notiz"_s), 0);
    }
    for (int written = 1; written <= 3; ++written) {
        // The %1 becomes the last digit of the seconds, so the rows are stamped 10:00:01 to
        // 10:00:03.
        db.runForeignSql(
            uR"(INSERT INTO notiz VALUES ('2026-12-15 10:00:0%1', 'x', 'y', NULL, FALSE))"_s.arg(
                written));
        // Checked after every write and not only at the end, because each foreign program closes
        // the database again and could take the -wal file with it.
        QCOMPARE(TestDatabase::count(*mine, u"notiz"_s), written);
    }
}

// Follows one session through a time in which the server refuses writes. The session object stays
// the same throughout, so each change of state has to be noticed and overcome inside it.
void TestSession::aReadOnlySpellEnds()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server's setting: PostgreSQL only");
    TestDatabase db;
    auto session = db.open();
    // Returns 0 for a successful write and otherwise the code of the first engine error. The
    // number also shifts the time by that many seconds, which keeps the rows apart.
    const auto write = [&session](int n) {
        try {
            TestDatabase::addNote(*session, u"notiz"_s, Stamp.addSecs(n), u"anna"_s, u"x"_s, {},
                                  false);
        } catch (const EDBEngineError& e) {
            return e.errors().front().errorCode;
        }
        return 0;
    };
    QCOMPARE(write(1), 0);
    // The administrator makes the database read-only for a while; sessions start anew.
    db.runForeignSql(uR"(DO $$ BEGIN
        EXECUTE format('ALTER DATABASE %I SET default_transaction_read_only = on', current_database());
        PERFORM pg_terminate_backend(pid) FROM pg_stat_activity
            WHERE datname = current_database() AND pid <> pg_backend_pid();
        END $$)"_s);
    // The server has ended the connection, so this write fails as unavailable and not as
    // read-only.
    QCOMPARE(write(2), EngineErrorCode::Unavailable);
    // By now the session has a new connection, which began under the changed setting and so
    // refuses the write for a different reason.
    QCOMPARE(write(3), EngineErrorCode::ReadOnly);
    // The setting also applies to the connection that is to remove it, so it has to ask for a READ
    // WRITE transaction explicitly.
    db.runForeignSql(uR"(BEGIN READ WRITE; DO $$ BEGIN
        EXECUTE format('ALTER DATABASE %I RESET default_transaction_read_only', current_database());
        END $$; COMMIT)"_s);
    // The session that started read-only does not stay so.
    QCOMPARE(write(4), 0);
}

// Provides a main() with a QCoreApplication, so there is an event loop for the waiting tests but
// no need for a display. The include after it is required because a class with Q_OBJECT is defined
// in this source file.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
