#include "SqliteEngine.h"

#include "DatabaseLocation.h"
#include "Errors.h"
#include "Session.h"
#include "SqliteVersions.h"
#include "UserName.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zettlix {

namespace {

// SQLite's extended result codes.
constexpr int ConstraintPrimaryKey = 1555;
constexpr int ConstraintUnique = 2067;
constexpr int Busy = 5;
constexpr int Locked = 6;
constexpr int ReadOnly = 8;

// A new database in a group-writable folder (one that several users share) is created
// for the group, otherwise for its user alone; never for anybody else, whatever the
// umask. SQLite gives its -wal and -shm files the same mode.
void createDatabaseFile(const QString& path, const DatabaseLocation& location)
{
    const QFileInfo info(path);
    const QString dir = info.absolutePath();
    if (location.configFile.isEmpty()) {
        if (!QDir().mkpath(dir))
            throw EDatabaseError(
                QStringLiteral("Cannot create the folder %1 for %2").arg(dir, location.describe()));
    } else if (!QFileInfo(dir).isDir()) {
        throw EDatabaseError(QStringLiteral("Cannot open %1: the folder %2 does not exist")
                                 .arg(location.describe(), dir));
    }
    struct stat dirStat
    {
    };
    const bool shared =
        ::stat(QFile::encodeName(dir).constData(), &dirStat) == 0 && (dirStat.st_mode & S_IWGRP);
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return;
        throw EDatabaseError(
            QStringLiteral("Cannot create %1: %2")
                .arg(location.describe(), QString::fromLocal8Bit(std::strerror(errno))));
    }
    const int modeError = ::fchmod(fd, shared ? 0660 : 0600) == 0 ? 0 : errno;
    ::close(fd);
    if (modeError != 0)
        throw EDatabaseError(
            QStringLiteral("Cannot create %1: %2")
                .arg(location.describe(), QString::fromLocal8Bit(std::strerror(modeError))));
}

// Asked without opening the file: closing any descriptor of it would end every lock
// that the program's connections hold on it, and another program closing last would then
// take the -wal file away from under them.
bool writable(const QString& path)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK | W_OK, AT_EACCESS) == 0;
}

// A connection that could only read leaves -wal and -shm files of the database's
// read-only mode behind, and every later connection could then only read too. Once the
// database may be written, its own such files are given its mode again.
void matchSideFiles(const QString& path)
{
    struct stat database
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &database) != 0 || !writable(path))
        return;
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString side = path + QLatin1String(suffix);
        if (QFileInfo::exists(side) && !writable(side))
            ::chmod(QFile::encodeName(side).constData(), database.st_mode & 0666);
    }
}

QVariant pragma(Session& session, const QString& sql)
{
    QSqlQuery query(session.database());
    if (!query.exec(sql))
        session.raise(query.lastError());
    return query.next() ? query.value(0) : QVariant();
}

} // namespace

void SqliteEngine::prepareConnection(QSqlDatabase& db, const DatabaseLocation& location)
{
    if (!QFileInfo::exists(location.path)) {
        // Programs that still have the file open keep its -wal file: a new database here
        // would split the group between a file nobody sees and an empty one.
        if (QFileInfo::exists(location.path + QStringLiteral("-wal")))
            throw EDatabaseError(QStringLiteral("Cannot open %1: the file was removed while "
                                                "programs had it open; once they are all "
                                                "closed, put it back or start afresh")
                                     .arg(location.describe()));
        createDatabaseFile(location.path, location);
    }
    matchSideFiles(location.path);
    db.setDatabaseName(location.path);
    // Several users of one machine write the same file: wait a moment for a lock instead
    // of failing at once, but never for long.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockWaitMs));
}

void SqliteEngine::afterOpen(Session& session)
{
    rememberFile(session.location().path);
    const QString mode = pragma(session, QStringLiteral("PRAGMA journal_mode=WAL")).toString();
    if (mode.compare(u"wal", Qt::CaseInsensitive) != 0)
        throw EDatabaseError(QStringLiteral("Cannot open %1: it cannot be switched to WAL mode")
                                 .arg(session.location().describe()));
    pragma(session, QStringLiteral("PRAGMA synchronous=NORMAL"));
    const int version = pragma(session, QStringLiteral("PRAGMA user_version")).toInt();
    if (version > SchemaVersion)
        throw EDatabaseError(QStringLiteral("Cannot open %1: it was made by a newer Zettlix "
                                            "(schema %2, this program knows %3)")
                                 .arg(session.location().describe())
                                 .arg(version)
                                 .arg(SchemaVersion));
    if (version < SchemaVersion)
        createSchema(session);
    addLookupIndex(session);
    addMovedTimeEntry(session);
    addSizeLimit(session);
    for (const auto& [name, sql] : SqliteVersions::objects())
        addCompatible(session, name, sql);
    m_dataVersion = pragma(session, QStringLiteral("PRAGMA data_version")).toLongLong();
}

void SqliteEngine::rememberFile(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info
    {
    };
    if (::stat(path.constData(), &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
    // SQLite opens a file it may not write for reading only, and stays so.
    m_readOnly = !writable(fileName);
}

QString SqliteEngine::lostDatabase(Session& session) const
{
    struct stat info
    {
    };
    const QString& path = session.location().path;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("The database file %1 was removed while Zettlix had it open; "
                              "nothing was written. Close Zettlix everywhere, put the file back "
                              "and start again")
            .arg(path);
    if (info.st_dev != m_device || info.st_ino != m_inode)
        return QStringLiteral("The database file %1 was replaced while Zettlix had it open; "
                              "nothing was written. Close Zettlix everywhere and start again")
            .arg(path);
    return {};
}

bool SqliteEngine::mayNowWrite(Session& session) const
{
    return m_readOnly && writable(session.location().path);
}

void SqliteEngine::createSchema(Session& session)
{
    Session::Transaction transaction(session);
    // Another program may have created it while this one waited for the lock.
    const int version = pragma(session, QStringLiteral("PRAGMA user_version")).toInt();
    if (version >= SchemaVersion) {
        transaction.commit();
        return;
    }
    if (version < 1)
        createTables(session);
    createJournal(session);
    session.execSql(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
    transaction.commit();
}

void SqliteEngine::createTables(Session& session)
{
    const QString noteColumns = QStringLiteral(R"(
        "Zeitmarke" TEXT NOT NULL,
        "Absender" TEXT NOT NULL,
        "Betref" TEXT NOT NULL,
        "Notiz" TEXT,
        "Privat" INTEGER NOT NULL)");
    const QStringList statements{
        QStringLiteral(R"(CREATE TABLE notiz (%1,
            PRIMARY KEY ("Zeitmarke", "Absender", "Betref")))")
            .arg(noteColumns),
        // Covers the topic list, which then never reads a row that holds a note text.
        QStringLiteral(
            R"(CREATE INDEX notiz_topics ON notiz ("Privat", "Betref", "Absender", "Zeitmarke"))"),
        // The bin keeps its rows in the order they arrived; "Nr" is that order, not a key
        // of the note, so a note deleted twice is kept twice.
        QStringLiteral(R"(CREATE TABLE no_loe ("Nr" INTEGER PRIMARY KEY, %1))").arg(noteColumns),
        QStringLiteral("CREATE TABLE zettlix_changes (tbl TEXT PRIMARY KEY, seq INTEGER NOT NULL)"),
        QStringLiteral("INSERT INTO zettlix_changes VALUES ('notiz', 0), ('no_loe', 0)"),
    };
    for (const QString& statement : statements)
        session.execSql(statement);
    // Every change counts, whoever makes it: the sqlite3 shell as much as Zettlix.
    for (const char* table : {"notiz", "no_loe"})
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            session.execSql(QStringLiteral("CREATE TRIGGER %1_%2_counts AFTER %2 ON %1 "
                                           "BEGIN UPDATE zettlix_changes SET seq = seq + 1 "
                                           "WHERE tbl = '%1'; END")
                                .arg(QLatin1String(table), QLatin1String(event)));
}

void SqliteEngine::createJournal(Session& session)
{
    // Which note changed, how, when (UTC) and by whom. Numbers are never used again, so
    // a number the user has seen stays a mark in time after old entries are gone.
    session.execSql(QStringLiteral(R"(CREATE TABLE zettlix_journal (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        at TEXT NOT NULL,
        kind TEXT NOT NULL,
        "Zeitmarke" TEXT NOT NULL,
        "Absender" TEXT NOT NULL,
        "Betref" TEXT NOT NULL,
        "Privat" INTEGER NOT NULL,
        who TEXT))"));
    session.execSql(QStringLiteral("CREATE INDEX zettlix_journal_at ON zettlix_journal (at)"));
    // Whether a new note comes from the bin is asked at every insert.
    session.execSql(QStringLiteral(
        R"(CREATE INDEX IF NOT EXISTS no_loe_key ON no_loe ("Zeitmarke", "Absender", "Betref"))"));
    // Zettlix names its user here for the length of its write transaction; a program that
    // does not leaves the author unknown.
    session.execSql(QStringLiteral(
        "CREATE TABLE zettlix_writer (id INTEGER PRIMARY KEY CHECK (id = 1), who TEXT NOT NULL)"));
    const QString now = QStringLiteral("strftime('%Y-%m-%d %H:%M:%S', 'now')");
    const QString entry = QStringLiteral(
        R"(INSERT INTO zettlix_journal (at, kind, "Zeitmarke", "Absender", "Betref", "Privat", who)
           VALUES (%1, %2, %3."Zeitmarke", %3."Absender", %3."Betref", %3."Privat",
                   (SELECT who FROM zettlix_writer));
           DELETE FROM zettlix_journal WHERE at < strftime('%Y-%m-%d %H:%M:%S', 'now', '-30 days');)");
    // A restore inserts the note while its bin row is still there.
    const QString insertKind = QStringLiteral(
        R"(CASE WHEN EXISTS (SELECT 1 FROM no_loe b WHERE b."Zeitmarke" = NEW."Zeitmarke"
               AND b."Absender" = NEW."Absender" AND b."Betref" = NEW."Betref")
           THEN 'restored' ELSE 'new' END)");
    const struct
    {
        const char* event;
        QString kind;
        const char* row;
    } journaled[] = {{"INSERT", insertKind, "NEW"},
                     {"UPDATE", QStringLiteral("'changed'"), "NEW"},
                     {"DELETE", QStringLiteral("'deleted'"), "OLD"}};
    for (const auto& [event, kind, row] : journaled)
        session.execSql(
            QStringLiteral("CREATE TRIGGER notiz_%1_journal AFTER %1 ON notiz BEGIN %2 END")
                .arg(QLatin1String(event), entry.arg(now, kind, QLatin1String(row))));
}

void SqliteEngine::beginWriting(Session& session)
{
    QSqlQuery& query = session.prepareKept(
        QStringLiteral("INSERT OR REPLACE INTO zettlix_writer (id, who) VALUES (1, ?)"));
    query.addBindValue(session.location().expectedUser.isEmpty() ? currentLoginName()
                                                                 : session.location().expectedUser);
    session.exec(query);
}

void SqliteEngine::endWriting(Session& session)
{
    QSqlQuery& query = session.prepareKept(QStringLiteral("DELETE FROM zettlix_writer"));
    session.exec(query);
}

void SqliteEngine::addCompatible(Session& session, const QString& name, const QString& sql)
{
    // Older programs on the same file live with it as with any index or trigger; one that
    // cannot write the file does without it.
    if (m_readOnly ||
        pragma(session,
               QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = '%1'").arg(name))
                .toInt() > 0)
        return;
    try {
        session.execSql(sql);
    } catch (const EDatabaseError&) {
    }
}

void SqliteEngine::addLookupIndex(Session& session)
{
    // Finds a note by the time stamp the tree shows, in whatever form it was stored.
    addCompatible(session, QStringLiteral("notiz_zeitmarke"),
                  QStringLiteral("CREATE INDEX IF NOT EXISTS notiz_zeitmarke ON notiz "
                                 "(substr(replace(\"Zeitmarke\", 'T', ' '), 1, 19))"));
}

void SqliteEngine::addMovedTimeEntry(Session& session)
{
    // A note's time stamp changed by hand leaves its old time behind: that note is gone
    // from there, which a reader of the journal learns from an entry of its own.
    addCompatible(
        session, QStringLiteral("notiz_time_journal"),
        QStringLiteral(
            R"(CREATE TRIGGER IF NOT EXISTS notiz_time_journal AFTER UPDATE OF "Zeitmarke" ON notiz
               WHEN OLD."Zeitmarke" IS NOT NEW."Zeitmarke"
               BEGIN
                 INSERT INTO zettlix_journal (at, kind, "Zeitmarke", "Absender", "Betref", "Privat", who)
                 VALUES (strftime('%Y-%m-%d %H:%M:%S', 'now'), 'deleted', OLD."Zeitmarke",
                         OLD."Absender", OLD."Betref", OLD."Privat", (SELECT who FROM zettlix_writer));
               END)"));
}

void SqliteEngine::addSizeLimit(Session& session)
{
    // Whatever program writes a note, its text holds at most what Zettlix writes; rows
    // stored before keep what they hold. The bin's rows are never changed.
    for (const auto& [name, event] :
         {std::pair{"notiz_size_insert", "INSERT ON notiz"},
          std::pair{"notiz_size_update", "UPDATE OF \"Notiz\" ON notiz"},
          std::pair{"no_loe_size_insert", "INSERT ON no_loe"}})
        addCompatible(session, QLatin1String(name),
                      QStringLiteral(R"(CREATE TRIGGER IF NOT EXISTS %1 BEFORE %2
                                        WHEN length(CAST(NEW."Notiz" AS BLOB)) > %3
                                        BEGIN SELECT RAISE(ABORT, 'a note holds at most 1 MB'); END)")
                          .arg(QLatin1String(name), QLatin1String(event))
                          .arg(MaxMemoBytes));
}

void SqliteEngine::startChangeHints(Session& session, std::function<void()> hint)
{
    // Every commit of any connection writes the -wal file. It exists while a connection
    // is open; a file that is replaced is watched again.
    m_hint = std::move(hint);
    m_walPath = session.location().path + QStringLiteral("-wal");
    m_walWatcher = std::make_unique<QFileSystemWatcher>();
    m_walWatcher->addPath(QFileInfo(m_walPath).absolutePath());
    QObject::connect(m_walWatcher.get(), &QFileSystemWatcher::fileChanged, m_walWatcher.get(),
                     [this] {
                         watchWal();
                         m_hint();
                     });
    QObject::connect(m_walWatcher.get(), &QFileSystemWatcher::directoryChanged, m_walWatcher.get(),
                     [this] { watchWal(); });
    watchWal();
}

void SqliteEngine::watchWal()
{
    if (!m_walWatcher->files().contains(m_walPath) && QFileInfo::exists(m_walPath))
        m_walWatcher->addPath(m_walPath);
}

QString SqliteEngine::lockCounterSql() const
{
    // BEGIN IMMEDIATE already holds the write lock.
    return QStringLiteral("SELECT seq FROM zettlix_changes WHERE tbl = ?");
}

namespace {

// Columns that SQLite holds as text: other programs may have written any bytes into them,
// invalid UTF-8 included, which come back as text only lossily.
bool heldAsText(FieldType type)
{
    return type != FieldType::Boolean;
}

} // namespace

QString SqliteEngine::storedColumn(const QString& column, FieldType type) const
{
    return heldAsText(type) ? QStringLiteral("CAST(%1 AS BLOB)").arg(column) : column;
}

QString SqliteEngine::storedParam(FieldType type) const
{
    // Bytes compared as text: exactly, and through the column's index.
    return heldAsText(type) ? QStringLiteral("CAST(? AS TEXT)") : QStringLiteral("?");
}

QVariant SqliteEngine::storedBind(FieldType, const QVariant& stored) const
{
    // The driver reads an empty text as an empty byte array that it would bind as NULL.
    if (stored.metaType().id() == QMetaType::QByteArray && stored.toByteArray().isNull())
        return QByteArray("");
    return stored;
}

QString SqliteEngine::lookupEquals(const QString& column, FieldType type) const
{
    switch (type) {
    case FieldType::DateTime:
        // Other programs write ISO time stamps with a "T" or a fraction of a second; the
        // index notiz_zeitmarke holds this very expression.
        return QStringLiteral("substr(replace(%1, 'T', ' '), 1, 19) = ?").arg(column);
    case FieldType::String:
        // A text of invalid UTF-8 reaches the user interface with a replacement character
        // for each bad byte; that matches any character.
        return QStringLiteral("%1 GLOB replace(replace(replace(replace(?, '[', '[[]'), "
                              "'*', '[*]'), '?', '[?]'), char(65533), '*')")
            .arg(column);
    case FieldType::Memo:
    case FieldType::Boolean:
        break;
    }
    return Engine::lookupEquals(column, type);
}

bool SqliteEngine::othersMayHaveCommitted(Session& session)
{
    // data_version changes exactly when another connection has committed.
    const qint64 version = pragma(session, QStringLiteral("PRAGMA data_version")).toLongLong();
    const bool changed = version != m_dataVersion;
    m_dataVersion = version;
    return changed;
}

bool SqliteEngine::changeHinted(Session& session)
{
    // Leaves the version to the engine-wide check, which looks at every watched table.
    return pragma(session, QStringLiteral("PRAGMA data_version")).toLongLong() != m_dataVersion;
}

int SqliteEngine::engineCode(const QSqlError& error) const
{
    const int native = error.nativeErrorCode().toInt();
    if (native == ConstraintPrimaryKey || native == ConstraintUnique)
        return EngineErrorCode::KeyViolation;
    switch (native & 0xff) {
    case Busy:
    case Locked:
        return EngineErrorCode::Locked;
    case ReadOnly:
        return EngineErrorCode::ReadOnly;
    default:
        return EngineErrorCode::Unknown;
    }
}

} // namespace zettlix
