#include "Table.h"

#include "Engine.h"
#include "Errors.h"
#include "Session.h"
#include "SqlText.h"

#include <QSqlQuery>

namespace zettlix {

Table::Table(Session& session, QObject* parent) : Dataset(session, parent) {}

void Table::setTableName(const QString& name)
{
    close();
    m_tableName = name;
}

void Table::setKeyFields(const QStringList& fields)
{
    m_keyFields = fields;
}

void Table::setRowIdColumn(const QString& column)
{
    m_rowIdColumn = column;
}

void Table::setRestriction(const QString& condition, const QVariantList& binds)
{
    m_restriction = {condition, binds};
}

QStringList Table::orderColumns() const
{
    if (!m_rowIdColumn.isEmpty())
        return {quoted(m_rowIdColumn)};
    QStringList columns;
    for (const QString& key : m_keyFields)
        columns.append(quoted(key));
    return columns;
}

QString Table::columnList() const
{
    QStringList columns = orderColumns();
    for (const auto& field : fields())
        if (!field->calculated())
            columns.append(quoted(field->fieldName()));
    return columns.join(u", ");
}

QList<QVariant> Table::identityOf(const QList<QVariant>& values) const
{
    QList<QVariant> identity;
    for (const QString& key : m_keyFields) {
        const Field& field = fieldByName(key);
        identity.append(bindable(field.dataType(), values[field.index()]));
    }
    return identity;
}

Table::Condition Table::identityIs(const QList<QVariant>& identity) const
{
    QStringList parts;
    for (const QString& column : orderColumns())
        parts.append(column + QStringLiteral(" = ?"));
    return {parts.join(u" AND "), QVariantList(identity.begin(), identity.end())};
}

Table::Condition Table::sameRow(const QList<QVariant>& identity,
                                const QList<QVariant>& values) const
{
    Condition condition = identityIs(identity);
    for (const auto& field : fields()) {
        if (field->calculated())
            continue;
        condition.sql +=
            QStringLiteral(" AND ") + session().engine().sameAs(quoted(field->fieldName()));
        condition.binds.append(bindable(field->dataType(), values[field->index()]));
    }
    return condition;
}

Table::Condition Table::afterIdentity(const QList<QVariant>& identity, bool before) const
{
    const QStringList columns = orderColumns();
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return {QStringLiteral("(%1) %2 (%3)")
                .arg(columns.join(u", "), before ? QStringLiteral("<") : QStringLiteral(">"),
                     marks.join(u", ")),
            QVariantList(identity.begin(), identity.end())};
}

QList<Table::Row> Table::select(const Condition& condition, bool descending, int limit) const
{
    QStringList where;
    QVariantList binds;
    if (!m_restriction.sql.isEmpty()) {
        where.append(u'(' + m_restriction.sql + u')');
        binds.append(m_restriction.binds);
    }
    if (!condition.sql.isEmpty()) {
        where.append(u'(' + condition.sql + u')');
        binds.append(condition.binds);
    }
    QStringList order = orderColumns();
    if (descending)
        for (QString& column : order)
            column += QStringLiteral(" DESC");
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columnList(), m_tableName);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(u" AND ");
    sql += QStringLiteral(" ORDER BY ") + order.join(u", ");
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);

    QSqlQuery query = session().prepare(sql);
    query.setForwardOnly(true);
    for (const QVariant& bind : std::as_const(binds))
        query.addBindValue(bind);
    session().exec(query);
    const int identityColumns = int(orderColumns().size());
    QList<Row> rows;
    while (query.next()) {
        Row row;
        for (int i = 0; i < identityColumns; ++i)
            row.identity.append(query.value(i));
        row.values.resize(qsizetype(fields().size()));
        int column = identityColumns;
        for (const auto& field : fields())
            if (!field->calculated())
                row.values[field->index()] = field->normalise(query.value(column++));
        rows.append(std::move(row));
    }
    return rows;
}

bool Table::moveTo(const Condition& condition, bool descending)
{
    const QList<Row> rows = select(condition, descending, 1);
    if (rows.isEmpty())
        return false;
    m_identity = rows.front().identity;
    if (m_rowIdColumn.isEmpty())
        m_identity = identityOf(rows.front().values); // one text form for every engine
    m_row = rows.front().values;
    return true;
}

void Table::openCursor()
{
    if (m_tableName.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no table name").arg(objectName()));
    m_row.clear();
    m_identity.clear();
}

void Table::closeCursor()
{
    m_row.clear();
    m_identity.clear();
}

bool Table::fetchFirst()
{
    return moveTo({});
}

bool Table::fetchNext()
{
    if (isEmpty())
        return false;
    return moveTo(afterIdentity(m_identity, false));
}

bool Table::findKey(const QStringList& values)
{
    checkBrowseMode();
    if (values.size() != m_keyFields.size())
        throw EDatabaseError(
            QStringLiteral("%1: the key has %2 fields").arg(objectName()).arg(m_keyFields.size()));
    QList<QVariant> typed(qsizetype(fields().size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        const Field& field = fieldByName(m_keyFields[i]);
        typed[field.index()] = field.normalise(field.fromText(values[i]));
    }
    if (!moveTo(identityIs(identityOf(typed))))
        return false;
    setPositioned(true);
    notify(&Dataset::currentChanged);
    return true;
}

bool Table::gotoIdentity(const QList<QVariant>& identity)
{
    checkBrowseMode();
    if (!moveTo(identityIs(identity)))
        return false;
    setPositioned(true);
    notify(&Dataset::currentChanged);
    return true;
}

QList<Table::Row> Table::allRows() const
{
    checkActive();
    QList<Row> rows = select({}, false, 0);
    if (m_rowIdColumn.isEmpty())
        for (Row& row : rows)
            row.identity = identityOf(row.values);
    return rows;
}

int Table::recordCount() const
{
    return int(allRows().size());
}

QList<QVariant> Table::readRowForEdit()
{
    // The edit starts from the row as it is now; the post checks that it stayed so.
    if (!moveTo(identityIs(m_identity)))
        throw EDBEngineError::recordChanged();
    return m_row;
}

void Table::checkWritten(const QSqlQuery& statement) const
{
    if (statement.numRowsAffected() < 1)
        throw EDBEngineError::recordChanged();
}

void Table::writeRow(bool inserting, const QList<QVariant>& values, const QList<QVariant>& original)
{
    QStringList columns;
    QVariantList binds;
    for (const auto& field : fields()) {
        if (field->calculated())
            continue;
        columns.append(quoted(field->fieldName()));
        binds.append(bindable(field->dataType(), values[field->index()]));
    }

    Session::Transaction transaction(session());
    session().noteWrite(m_tableName);
    QList<QVariant> identity;
    if (inserting) {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(m_tableName, columns.join(u", "), marks.join(u", "));
        if (!m_rowIdColumn.isEmpty())
            sql += QStringLiteral(" RETURNING ") + quoted(m_rowIdColumn);
        QSqlQuery statement = session().prepare(sql);
        for (const QVariant& bind : std::as_const(binds))
            statement.addBindValue(bind);
        session().exec(statement);
        if (!m_rowIdColumn.isEmpty()) {
            if (!statement.next())
                throw EDatabaseError(
                    QStringLiteral("%1: the new row has no number").arg(objectName()));
            identity = {statement.value(0)};
        } else {
            identity = identityOf(values);
        }
    } else {
        QStringList assignments;
        for (const QString& column : std::as_const(columns))
            assignments.append(column + QStringLiteral(" = ?"));
        const Condition unchanged = sameRow(m_identity, original);
        QSqlQuery statement =
            session().prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                  .arg(m_tableName, assignments.join(u", "), unchanged.sql));
        for (const QVariant& bind : std::as_const(binds))
            statement.addBindValue(bind);
        for (const QVariant& bind : unchanged.binds)
            statement.addBindValue(bind);
        session().exec(statement);
        checkWritten(statement);
        identity = m_rowIdColumn.isEmpty() ? identityOf(values) : m_identity;
    }
    transaction.commit();
    m_identity = identity;
    m_row = values;
}

bool Table::deleteRow()
{
    const QList<QVariant> identity = m_identity;
    const Condition unchanged = sameRow(identity, m_row);
    Session::Transaction transaction(session());
    session().noteWrite(m_tableName);
    QSqlQuery statement = session().prepare(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_tableName, unchanged.sql));
    for (const QVariant& bind : unchanged.binds)
        statement.addBindValue(bind);
    session().exec(statement);
    checkWritten(statement);
    transaction.commit();
    // On to the next row, or the one before when the last row went.
    if (moveTo(afterIdentity(identity, false)) || moveTo(afterIdentity(identity, true), true))
        return true;
    m_row.clear();
    m_identity.clear();
    return false;
}

bool Table::refreshRow()
{
    if (!isEmpty() && moveTo(identityIs(m_identity)))
        return true;
    return moveTo({});
}

} // namespace zettlix
