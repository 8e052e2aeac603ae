/*
 * Runs one statement at a time on the driver's connection and serves its rows from memory. Text
 * without values goes through reset(); otherwise prepare() numbers the marks and exec() sends the
 * text with the bound values beside it, as often as it is called. Both hand libpq's answer to
 * take(), which keeps it until clear() frees it. Fetching then only moves an index, and data()
 * converts the field at that row by its column's type.
 */
#include "PgResult.h"

#include "PgDriver.h"

#include <QDateTime>
#include <QSqlField>
#include <QVariant>

#include <libpq-fe.h>
#include <vector>

namespace zettlix {

namespace {

// The server's type numbers (pg_type.oid) of what Zettlix reads.
enum TypeOid : Oid
{
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    OidOid = 26,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
};

// Has to stay in step with valueOf: this gives the type of a column in record() and of a null,
// valueOf that of a value. Unlisted types come as strings in both.
QMetaType metaTypeOf(Oid type)
{
    switch (type) {
    case BoolOid:
        return QMetaType::fromType<bool>();
    case ByteaOid:
        return QMetaType::fromType<QByteArray>();
    case Int8Oid:
        return QMetaType::fromType<qlonglong>();
    case Int2Oid:
    case Int4Oid:
        return QMetaType::fromType<int>();
    case OidOid:
        return QMetaType::fromType<uint>();
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return QMetaType::fromType<double>();
    case DateOid:
        return QMetaType::fromType<QDate>();
    case TimeOid:
        return QMetaType::fromType<QTime>();
    case TimestampOid:
    case TimestampTzOid:
        return QMetaType::fromType<QDateTime>();
    default:
        return QMetaType::fromType<QString>();
    }
}

QVariant valueOf(Oid type, const char* text, int length)
{
    // No copy: the bytes belong to the libpq result. Each case below makes a value of its own from
    // them, so the QVariant may outlive the result.
    const QByteArray bytes = QByteArray::fromRawData(text, length);
    switch (type) {
    case BoolOid:
        return QVariant(bytes == "t");
    case ByteaOid: {
        size_t size = 0;
        // libpq allocates the decoded bytes, which are freed once copied. The text \x4869 gives
        // the two bytes of "Hi".
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        const QByteArray data(reinterpret_cast<const char*>(raw), qsizetype(size));
        PQfreemem(raw);
        return QVariant(data);
    }
    case Int8Oid:
        return QVariant(bytes.toLongLong());
    case Int2Oid:
    case Int4Oid:
        return QVariant(bytes.toInt());
    case OidOid:
        return QVariant(bytes.toUInt());
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return QVariant(bytes.toDouble());
    case DateOid:
        return QVariant(QDate::fromString(QString::fromLatin1(bytes), Qt::ISODate));
    case TimeOid:
        return QVariant(QTime::fromString(QString::fromLatin1(bytes), Qt::ISODateWithMs));
    case TimestampOid:
    case TimestampTzOid: {
        QString stamp = QString::fromLatin1(bytes);
        // In "2024-05-01 12:30:00" the date fills places 0 to 9, so the separator is at 10.
        // "infinity" has only 8 characters, skips this and becomes an invalid date-time. A stamp
        // without an offset is read as local time.
        if (stamp.size() > 10 && stamp[10] == u' ')
            stamp[10] = u'T';
        return QVariant(QDateTime::fromString(stamp, Qt::ISODateWithMs));
    }
    default:
        return QVariant(QString::fromUtf8(bytes));
    }
}

// A null string, date or time stands for SQL's null, as it does for Qt's drivers.
bool isNullValue(const QVariant& value)
{
    if (value.isNull())
        return true;
    // In Qt 6 a QVariant that holds a null QString is not null itself, so the held value is asked.
    // An empty string that is not null stays a value.
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    case QMetaType::QDateTime:
        return !value.toDateTime().isValid();
    case QMetaType::QDate:
        return !value.toDate().isValid();
    case QMetaType::QTime:
        return !value.toTime().isValid();
    default:
        return false;
    }
}

// A bound value as the text the server reads it from.
QByteArray parameterText(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? "t" : "f";
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODateWithMs).toUtf8();
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits bring a double back unchanged: 0.1 goes out as 0.10000000000000001
        // and is read as the same number.
        return QByteArray::number(value.toDouble(), 'g', 17);
    default:
        return value.toString().toUtf8();
    }
}

} // namespace

PgResult::PgResult(const PgDriver* driver) : QSqlResult(driver) {}

PgResult::~PgResult()
{
    // A libpq result does not depend on its connection, so this also works after the driver has
    // closed it.
    clear();
}

const PgDriver& PgResult::pgDriver() const
{
    return *static_cast<const PgDriver*>(driver());
}

QVariant PgResult::handle() const
{
    return QVariant::fromValue(static_cast<void*>(m_result));
}

void PgResult::clear()
{
    if (m_result) {
        PQclear(m_result);
        m_result = nullptr;
    }
    setSelect(false);
    setAt(QSql::BeforeFirstRow);
    setActive(false);
}

// Goes through the text once, keeping track of what it is inside; a mark counts only in Code. For
// example, a = ? AND b = '?' AND c = ? becomes a = $1 AND b = '?' AND c = $2.
QString PgResult::numberedParameters(const QString& sql)
{
    enum class In
    {
        Code,
        Literal,
        Identifier,
        Comment
    } in = In::Code;
    QString numbered;
    numbered.reserve(sql.size() + 16);
    int count = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        switch (in) {
        case In::Code:
            if (c == u'?') {
                numbered += u'$' + QString::number(++count);
                continue;
            }
            // The quote or dash itself is still copied below. At the end of the text mid() gives
            // an empty string, so a last "-" reads nothing beyond it.
            if (c == u'\'')
                in = In::Literal;
            else if (c == u'"')
                in = In::Identifier;
            else if (c == u'-' && sql.mid(i + 1, 1) == u"-")
                in = In::Comment;
            break;
        case In::Literal:
            if (c == u'\'')
                in = In::Code; // a doubled quote leaves and enters again
            break;
        case In::Identifier:
            if (c == u'"')
                in = In::Code;
            break;
        case In::Comment:
            if (c == u'\n')
                in = In::Code;
            break;
        }
        numbered += c;
    }
    return numbered;
}

bool PgResult::take(pg_result* result)
{
    // Kept on failure too, so that clear() frees it. Null, when memory ran out, has the status of
    // a fatal error; an empty statement also fails here.
    m_result = result;
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        setLastError(pgDriver().errorOf(result, QStringLiteral("Unable to create query"),
                                        QSqlError::StatementError));
        return false;
    }
    // Rows decide, not the verb: an INSERT with RETURNING is fetched like a SELECT.
    setSelect(status == PGRES_TUPLES_OK);
    setActive(true);
    return true;
}

// Of several statements in one text, only the last result comes back.
bool PgResult::reset(const QString& sql)
{
    clear();
    PGconn* connection = pgDriver().connection();
    if (!connection || !driver()->isOpen())
        return false;
    // Text without values: as it stands, several statements in one as psql takes them.
    const bool done = take(PQexec(connection, sql.toUtf8().constData()));
    pgDriver().deliverPendingNotificationsLater();
    return done;
}

bool PgResult::prepare(const QString& sql)
{
    clear();
    m_prepared = numberedParameters(sql);
    // Nothing has gone to the server yet: a mistake in the SQL shows in exec().
    return true;
}

bool PgResult::exec()
{
    clear();
    PGconn* connection = pgDriver().connection();
    if (!connection || !driver()->isOpen())
        return false;
    const QVariantList& bound = boundValues();
    std::vector<QByteArray> texts;
    for (const QVariant& value : bound)
        texts.push_back(isNullValue(value) ? QByteArray() : parameterText(value));
    // A null pointer stands for SQL's null. A null QByteArray would still give a pointer to empty
    // text, so the value is asked again. texts owns the bytes and must live until the call
    // returns.
    std::vector<const char*> values;
    for (qsizetype i = 0; i < bound.size(); ++i)
        values.push_back(isNullValue(bound[i]) ? nullptr : texts[std::size_t(i)].constData());
    // The server infers each parameter's type from where it stands.
    const bool done =
        take(PQexecParams(connection, m_prepared.toUtf8().constData(), int(values.size()), nullptr,
                          values.data(), nullptr, nullptr, 0));
    pgDriver().deliverPendingNotificationsLater();
    return done;
}

bool PgResult::fetch(int row)
{
    // Without rows, fetchFirst() asks for row 0 and fetchLast() for row -1; both are refused, and
    // the position stays as it was.
    if (!isActive() || !isSelect() || row < 0 || row >= size())
        return false;
    setAt(row);
    return true;
}

bool PgResult::fetchFirst()
{
    return fetch(0);
}

bool PgResult::fetchLast()
{
    return fetch(size() - 1);
}

QVariant PgResult::data(int column)
{
    if (!m_result || column < 0 || column >= PQnfields(m_result) || at() < 0)
        return {};
    const Oid type = PQftype(m_result, column);
    // PQgetvalue gives empty text for a null, so this is asked first. The null keeps its column's
    // type.
    if (PQgetisnull(m_result, at(), column))
        return QVariant(metaTypeOf(type));
    return valueOf(type, PQgetvalue(m_result, at(), column), PQgetlength(m_result, at(), column));
}

bool PgResult::isNull(int column)
{
    return !m_result || at() < 0 || PQgetisnull(m_result, at(), column);
}

int PgResult::size()
{
    return m_result && isSelect() ? PQntuples(m_result) : -1;
}

int PgResult::numRowsAffected()
{
    // PQcmdTuples gives text: "3" for three changed rows, and an empty one where no count applies,
    // which becomes 0.
    return m_result ? QByteArray(PQcmdTuples(m_result)).toInt() : -1;
}

QSqlRecord PgResult::record() const
{
    QSqlRecord record;
    if (!m_result || !isSelect())
        return record;
    // The columns are known without a fetched row, so a result with no rows describes them too.
    for (int column = 0; column < PQnfields(m_result); ++column)
        record.append(QSqlField(QString::fromUtf8(PQfname(m_result, column)),
                                metaTypeOf(PQftype(m_result, column))));
    return record;
}

} // namespace zettlix
