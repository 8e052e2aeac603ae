/*
 * Prepares one SQL statement, binds its parameters by position, runs it and hands the rows to
 * Dataset through the cursor overrides. Opening runs execute, which also maps fields to result
 * columns. A buffered query then copies its rows into m_rows and m_stored, two lists that must
 * stay parallel because m_position indexes both. A unidirectional query keeps no rows and reads
 * from the running statement.
 */
#include "Query.h"

#include "Engine.h"
#include "Errors.h"
#include "Session.h"
#include "SqlText.h"

#include <QSqlRecord>

namespace zettlix {

Param::Param(FieldType type) : m_type(type)
{
    // Placeholders until a user of the query sets the value.
    if (type == FieldType::DateTime)
        m_value = QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    else if (type == FieldType::Boolean)
        m_value = false;
    else
        m_value = QStringLiteral("0");
}

void Param::setAsString(const QString& text)
{
    // Kept as given, whatever the declared type; type and value meet only in execute.
    m_value = text;
}

void Param::setAsDateTime(const QDateTime& value)
{
    m_value = value;
}

void Param::setAsBoolean(bool value)
{
    m_value = value;
}

Query::Query(Session& session, QObject* parent) : Dataset(session, parent) {}

void Query::setSql(const QString& sql)
{
    close();
    unprepare();
    m_sql = sql;
}

Param& Query::addParam(FieldType type)
{
    // Growing the vector can move its elements, so a reference from an earlier addParam or param
    // call must not be used after this.
    m_params.emplace_back(type);
    return m_params.back();
}

Param& Query::param(int position)
{
    if (position < 0 || position >= paramCount())
        throw EDatabaseError(
            QStringLiteral("%1: there is no parameter %2").arg(objectName()).arg(position));
    return m_params[std::size_t(position)];
}

void Query::prepare()
{
    // A statement prepared on a connection that is gone is prepared again.
    session().ensureConnected();
    if (m_prepared && m_preparedGeneration == session().generation())
        return;
    m_query = session().prepare(m_sql);
    m_query.setForwardOnly(true);
    // Recorded only once prepare has returned: if it throws, the next call tries again.
    m_prepared = true;
    m_preparedGeneration = session().generation();
}

void Query::unprepare()
{
    m_query = QSqlQuery();
    m_prepared = false;
}

void Query::execute()
{
    prepare();
    for (std::size_t i = 0; i < m_params.size(); ++i)
        m_query.bindValue(int(i), bindable(m_params[i].type(), m_params[i].value()));
    session().exec(m_query);
    mapColumns();
}

void Query::mapColumns()
{
    const QSqlRecord record = m_query.record();
    // Indexed by field, not by result column: fields A, a calculated B and C over a result of C, A
    // give 1, -1, 0.
    m_columns.assign(fields().size(), -1);
    for (const auto& field : fields()) {
        if (field->calculated())
            continue;
        const int column = record.indexOf(field->fieldName());
        if (column < 0)
            throw EDatabaseError(
                QStringLiteral("%1: Field '%2' not found").arg(objectName(), field->fieldName()));
        m_columns[std::size_t(field->index())] = column;
    }
}

void Query::readRow()
{
    // Calculated fields keep an invalid QVariant here, so that a field's index fits both lists
    // directly.
    QList<QVariant> row(qsizetype(fields().size()));
    QList<QVariant> stored(qsizetype(fields().size()));
    for (const auto& field : fields()) {
        if (field->calculated())
            continue;
        stored[field->index()] = m_query.value(m_columns[std::size_t(field->index())]);
        row[field->index()] = field->normalise(stored[field->index()]);
    }
    m_rows.append(std::move(row));
    m_stored.append(std::move(stored));
}

void Query::openCursor()
{
    execute();
    m_rows.clear();
    m_stored.clear();
    m_position = -1;
    m_streamStarted = false;
    if (m_unidirectional)
        return;
    // Read everything and end the statement, so that no read stays open on the
    // connection while the rows are in use.
    while (m_query.next())
        readRow();
    m_query.finish();
}

void Query::closeCursor()
{
    m_query.finish();
    m_rows.clear();
    m_stored.clear();
    m_position = -1;
}

bool Query::fetchFirst()
{
    if (!m_unidirectional) {
        m_position = m_rows.isEmpty() ? -1 : 0;
        return m_position >= 0;
    }
    // The first call after opening uses the run made by openCursor; a later one has to execute
    // again.
    if (m_streamStarted)
        execute(); // a stream starts again only by running the statement again
    m_streamStarted = true;
    if (m_query.next())
        return true;
    m_query.finish();
    return false;
}

bool Query::fetchNext()
{
    if (!m_unidirectional) {
        // At the end the position stays on the last row: with three rows it remains 2.
        if (m_position + 1 >= m_rows.size())
            return false;
        ++m_position;
        return true;
    }
    if (m_query.next())
        return true;
    m_query.finish();
    return false;
}

QVariant Query::rowValue(int fieldIndex) const
{
    if (!m_unidirectional)
        return m_rows[m_position][fieldIndex];
    const Field& field = *fields()[std::size_t(fieldIndex)];
    return field.normalise(m_query.value(m_columns[std::size_t(fieldIndex)]));
}

bool Query::refreshRow()
{
    // Runs the whole statement again; the result tells whether there are rows, not whether the
    // former row is among them.
    close();
    open();
    return !isEmpty();
}

bool Query::deleteRow()
{
    // The row goes only if it is still exactly what was read.
    const Engine& engine = session().engine();
    const QList<QVariant>& stored = m_stored[m_position];
    QStringList conditions;
    QVariantList binds;
    for (const auto& field : fields()) {
        if (field->calculated())
            continue;
        // Conditions and binds grow in step, since the values are matched to their placeholders by
        // order alone.
        conditions.append(engine.storedEquals(quoted(field->fieldName()), field->dataType(), true));
        binds.append(engine.storedBind(field->dataType(), stored[field->index()]));
    }
    Session::Transaction transaction(session());
    session().noteWrite(m_liveTable);
    QSqlQuery statement = session().prepare(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_liveTable, conditions.join(u" AND ")));
    for (const QVariant& bind : std::as_const(binds))
        statement.addBindValue(bind);
    session().exec(statement);
    // No match means the row was changed or deleted meanwhile; throwing here skips the commit and
    // leaves both lists untouched.
    if (statement.numRowsAffected() < 1)
        throw EDBEngineError::recordChanged();
    transaction.commit();
    m_rows.removeAt(m_position);
    m_stored.removeAt(m_position);
    // Deleting index 2 of three rows moves to 1, deleting index 0 stays on 0, now the following
    // row, and deleting the only row gives -1 and returns false.
    if (m_position >= m_rows.size())
        m_position = m_rows.size() - 1;
    return m_position >= 0;
}

} // namespace zettlix
