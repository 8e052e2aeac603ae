#pragma once

#include "Field.h"

#include <QDateTime>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QSqlDriver;

class QSqlDatabase;

namespace zettlix {

class Session;
struct DatabaseLocation;

// What differs between the database engines behind an alias. Everything else, every
// statement of the datasets included, is the same on all of them.
class Engine
{
public:
    virtual ~Engine() = default;

    // How long a statement waits for a lock that another session holds.
    static constexpr int LockWaitMs = 2000;

    virtual QString driverName() const = 0;
    // A driver of our own, where Qt's will not do; null for Qt's driver of driverName().
    virtual QSqlDriver* createDriver() const { return nullptr; }
    // Sets up the connection before it opens; may create what the engine needs first.
    virtual void prepareConnection(QSqlDatabase& db, const DatabaseLocation& location) = 0;
    // Runs once the connection is open: settings, and the schema on first use.
    virtual void afterOpen(Session& session) = 0;
    // What a failed connection attempt means, for the user: the driver's text, or a
    // clearer one that still holds it.
    virtual QString openFailure(const QString& driverText, const DatabaseLocation&) const
    {
        return driverText;
    }

    // Starts a transaction that writes.
    virtual QString beginSql() const = 0;
    // Starts one that only reads, and sees one state of the database throughout.
    virtual QString beginReadSql() const = 0;
    // The newest entry of the journal up to which every entry has committed: entries
    // after it may still be joined by ones that commit late.
    virtual QString settledJournalSql() const = 0;
    // Whether every change of a note the user may see shows in the journal the user
    // reads. Where the server hides entries by row (a note made private under the
    // others' eyes), a reader must look for changes the journal did not tell.
    virtual bool journalShowsEveryChange() const = 0;
    // Why the connection no longer reaches the database that others see (a file removed
    // or replaced behind it), or empty. Nothing may be written then.
    virtual QString lostDatabase(Session& session) const
    {
        Q_UNUSED(session);
        return {};
    }
    // Whether the connection, opened while it could only read, would now be opened for
    // writing as well: it is opened again before the next write.
    virtual bool mayNowWrite(Session& session) const
    {
        Q_UNUSED(session);
        return false;
    }
    // Whether the session may write notes under every sender's name (an import): where
    // the server keeps the sender true, only its administrator may.
    virtual bool mayWriteForEveryone(Session& session) const
    {
        Q_UNUSED(session);
        return true;
    }
    // Reads a table's change counter and keeps other writers of the table waiting until
    // the transaction ends.
    virtual QString lockCounterSql() const = 0;
    // Names who writes, at the start of a write transaction and before its commit, where
    // the engine's journal cannot know it by itself.
    virtual void beginWriting(Session&) {}
    virtual void endWriting(Session&) {}

    // Rows are found again by their values exactly as stored, whoever wrote them and in
    // whatever form: a statement reads a column as storedColumn() gives it, and compares
    // a value so read, bound as storedBind() gives it, by storedEquals().
    virtual QString storedColumn(const QString& column, FieldType type) const;
    // "column equals ?"; nullSafe: NULL equals NULL.
    QString storedEquals(const QString& column, FieldType type, bool nullSafe) const;
    // The "?" of such a comparison, and the operator for which NULL equals NULL.
    virtual QString storedParam(FieldType type) const;
    virtual QString nullSafeEquality() const = 0;
    virtual QVariant storedBind(FieldType type, const QVariant& stored) const;
    // "column matches ?" for a value that the user interface holds as text of its own (a
    // subject, a sender, a time stamp of whole seconds), also where another program
    // stored the value in a form of its own.
    virtual QString lookupEquals(const QString& column, FieldType type) const;
    // What a list reads of a large value it does not show: -1 for null, else what tells
    // the value apart without reading it (SQLite reads any value it tests, but its type).
    virtual QString presenceOf(const QString& column) const
    {
        return QStringLiteral("CASE typeof(%1) WHEN 'null' THEN -1 ELSE 0 END").arg(column);
    }
    // Whether the connection is known to be broken without asking the server.
    virtual bool connectionBroken(Session& session) const
    {
        Q_UNUSED(session);
        return false;
    }
    // What identifies the open write transaction after its connection is gone (a single
    // value), and the statement that tells, given it, whether the transaction committed:
    // "committed", "aborted", "unknown" where that can no longer be told, or anything
    // else while it is not known yet. Empty where a commit cannot be lost on the way.
    virtual QString transactionTokenSql() const { return {}; }
    virtual QString transactionStatusSql() const { return {}; }
    // Cheap: may another session have committed since the last call? True when unsure.
    virtual bool othersMayHaveCommitted(Session& session) = 0;
    // Cheaper still, for what runs at every idle moment: has the engine said anything
    // about other sessions' commits since the last call? Never asks the server.
    virtual bool changeHinted(Session& session) { return othersMayHaveCommitted(session); }
    // The engine error code (EngineErrorCode) that an error of the driver stands for.
    virtual int engineCode(const QSqlError& error) const = 0;
    // Calls hint whenever the engine notices that the database may have changed, so that
    // the check runs at once instead of at the next tick of the timer. Optional.
    virtual void startChangeHints(Session& session, std::function<void()> hint)
    {
        Q_UNUSED(session);
        Q_UNUSED(hint);
    }
    virtual void stopChangeHints() {}

    // Time stamps travel as text of whole seconds, which compares exactly. They are wall
    // clock times without a zone; decoded, they carry the UTC spec only so that no zone
    // lookup is made for each row.
    static QString encodeDateTime(const QDateTime& value);
    static QDateTime decodeDateTime(const QVariant& value);
    // The text "yyyy-MM-dd HH:mm:ss" (and whatever follows) as date and time, read by
    // hand; nothing for any other form.
    static std::optional<std::pair<QDate, QTime>> decodeStampText(QStringView text);
};

} // namespace zettlix
