/*
 * Reads and writes one table a row at a time. No query stays open between moves: each move is a
 * new SELECT of one row, placed by the identity of the current one. That row is held as its
 * identity, its values as the fields show them and its values as stored, which setCurrent replaces
 * together. Conditions carry SQL text and binds side by side, in the order of the question marks.
 * Updates and deletes repeat the stored row in their WHERE clause, with only a presence number for
 * fields read on demand, so a row that no longer matches raises an error.
 */
#include "Table.h"

#include "Engine.h"
#include "Errors.h"
#include "Session.h"
#include "SqlText.h"

#include <QSqlQuery>

#include <algorithm>

namespace zettlix {

Table::Table(Session& session, QObject* parent) : Dataset(session, parent) {}

void Table::setTableName(const QString& name)
{
    // Closed first, since the current row and its identity belong to the old table.
    close();
    m_tableName = name;
}

void Table::setKeyFields(const QStringList& fields)
{
    m_keyFields = fields;
}

// Once set, this column alone gives the order and the identity of the rows; the key fields then
// serve only findKey.
void Table::setRowIdColumn(const QString& column)
{
    m_rowIdColumn = column;
}

void Table::setRestriction(const QString& condition, const QVariantList& binds)
{
    m_restriction = {condition, binds};
}

QList<const Field*> Table::keyFields() const
{
    QList<const Field*> keys;
    for (const QString& key : m_keyFields)
        keys.append(&fieldByName(key));
    return keys;
}

// Needs a row id column or at least one key field: select always writes an ORDER BY, and an update
// without changes assigns the first of these columns to itself.
QStringList Table::orderColumns() const
{
    if (!m_rowIdColumn.isEmpty())
        return {quoted(m_rowIdColumn)};
    QStringList columns;
    for (const QString& key : m_keyFields)
        columns.append(quoted(key));
    return columns;
}

// Runs parallel to orderColumns, same length and same order, because identityIs pairs the two by
// position. Keys take the engine's parameter form, since their binds are values as stored.
QStringList Table::orderParams() const
{
    if (!m_rowIdColumn.isEmpty())
        return {QStringLiteral("?")};
    QStringList params;
    for (const Field* key : keyFields())
        params.append(session().engine().storedParam(key->dataType()));
    return params;
}

// The order here is a contract with select, which reads the result by position: the row id first
// if there is one, then the fields in their own order without the calculated ones. A field read on
// demand contributes only its presence, so that listing rows does not load its content.
QString Table::columnList() const
{
    QStringList columns;
    if (!m_rowIdColumn.isEmpty())
        columns.append(quoted(m_rowIdColumn));
    for (const auto& field : fields()) {
        if (field->calculated())
            continue;
        columns.append(
            field->readOnDemand()
                ? session().engine().presenceOf(quoted(field->fieldName()))
                : session().engine().storedColumn(quoted(field->fieldName()), field->dataType()));
    }
    return columns.join(u", ");
}

bool Table::hasFieldsOnDemand() const
{
    return std::any_of(fields().begin(), fields().end(),
                       [](const auto& field) { return field->readOnDemand(); });
}

// The first access to a field read on demand loads all such fields of the current row at once;
// further ones are answered from m_row until setCurrent clears the flag.
QVariant Table::rowValue(int fieldIndex) const
{
    if (!m_onDemandRead && fields()[std::size_t(fieldIndex)]->readOnDemand())
        readOnDemand();
    return m_row[fieldIndex];
}

void Table::readOnDemand() const
{
    QStringList columns;
    QList<const Field*> read;
    for (const auto& field : fields())
        if (field->readOnDemand()) {
            columns.append(quoted(field->fieldName()));
            read.append(field.get());
        }
    // Asks for the row as it was listed, not just for its identity, so that the content read
    // belongs to the values already held.
    Condition condition = sameRow(m_identity, m_stored);
    if (!m_restriction.sql.isEmpty()) {
        condition.sql = u'(' + m_restriction.sql + QStringLiteral(") AND ") + condition.sql;
        // The restriction's binds go first because its question marks now come first in the text.
        condition.binds = m_restriction.binds + condition.binds;
    }
    QSqlQuery query = session().prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                            .arg(columns.join(u", "), m_tableName, condition.sql));
    query.setForwardOnly(true);
    for (const QVariant& bind : std::as_const(condition.binds))
        query.addBindValue(bind);
    session().exec(query);
    // Gone since it was listed: restored or emptied by another user.
    if (!query.next())
        throw EDBEngineError::recordChanged();
    // Only m_row receives the content. m_stored keeps the presence number, which sameRow still has
    // to compare.
    for (qsizetype i = 0; i < read.size(); ++i)
        m_row[read[i]->index()] = read[i]->normalise(query.value(int(i)));
    m_onDemandRead = true;
}

// Built from the stored values, not the normalised ones, so that a key which another program wrote
// in a form of its own still finds its row.
QList<QVariant> Table::identityOf(const QList<QVariant>& stored) const
{
    QList<QVariant> identity;
    for (const Field* key : keyFields())
        identity.append(session().engine().storedBind(key->dataType(), stored[key->index()]));
    return identity;
}

Table::Condition Table::identityIs(const QList<QVariant>& identity) const
{
    const QStringList columns = orderColumns();
    const QStringList params = orderParams();
    QStringList parts;
    for (qsizetype i = 0; i < columns.size(); ++i)
        parts.append(columns[i] + QStringLiteral(" = ") + params[i]);
    return {parts.join(u" AND "), QVariantList(identity.begin(), identity.end())};
}

// The binds must be appended in step with the text: the identity first, then each field in order.
// A field read on demand is compared by its presence number, which is bound as it was read,
// without storedBind.
Table::Condition Table::sameRow(const QList<QVariant>& identity,
                                const QList<QVariant>& stored) const
{
    const Engine& engine = session().engine();
    Condition condition = identityIs(identity);
    for (const auto& field : fields()) {
        if (field->calculated())
            continue;
        if (field->readOnDemand()) {
            condition.sql += QStringLiteral(" AND ") +
                             engine.presenceOf(quoted(field->fieldName())) + QStringLiteral(" = ?");
            condition.binds.append(stored[field->index()]);
            continue;
        }
        condition.sql += QStringLiteral(" AND ") +
                         engine.storedEquals(quoted(field->fieldName()), field->dataType(), true);
        condition.binds.append(engine.storedBind(field->dataType(), stored[field->index()]));
    }
    return condition;
}

// Compares the columns as one row value, which is what makes a key of several fields work: after
// (2, 5) come (2, 6) and (3, 1), but not (2, 5) itself. With "before" the caller must also select
// descending, or it gets the first row of the table instead of the nearest one.
Table::Condition Table::afterIdentity(const QList<QVariant>& identity, bool before) const
{
    return {QStringLiteral("(%1) %2 (%3)")
                .arg(orderColumns().join(u", "), before ? QStringLiteral("<") : QStringLiteral(">"),
                     orderParams().join(u", ")),
            QVariantList(identity.begin(), identity.end())};
}

Table::Condition Table::keyMatches(const QStringList& texts) const
{
    const QList<const Field*> keys = keyFields();
    if (texts.size() != keys.size())
        throw EDatabaseError(
            QStringLiteral("%1: the key has %2 fields").arg(objectName()).arg(keys.size()));
    Condition condition;
    QStringList parts;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const Field& key = *keys[i];
        parts.append(session().engine().lookupEquals(quoted(key.fieldName()), key.dataType()));
        // A null text would be bound as NULL, which equals nothing, so it is searched for as an
        // empty text. The other types are parsed and normalised before they are bound.
        if (key.dataType() == FieldType::String)
            condition.binds.append(texts[i].isNull() ? QStringLiteral("") : texts[i]);
        else
            condition.binds.append(bindable(key.dataType(), key.normalise(key.fromText(texts[i]))));
    }
    condition.sql = parts.join(u" AND ");
    return condition;
}

// Both conditions are put in parentheses, so that an OR within one cannot swallow the other. A
// limit of 0 means all rows.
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
    QList<Row> rows;
    while (query.next()) {
        Row row;
        int column = 0;
        if (!m_rowIdColumn.isEmpty())
            row.identity.append(query.value(column++));
        row.values.resize(qsizetype(fields().size()));
        row.stored.resize(qsizetype(fields().size()));
        for (const auto& field : fields()) {
            if (field->calculated())
                continue;
            // The counter moves on only for fields that columnList wrote; counting a calculated
            // field would shift every value after it.
            const QVariant stored = query.value(column++);
            row.stored[field->index()] = stored;
            // For a field read on demand the column holds its presence number: -1 becomes a null,
            // 0 or 12 becomes true. That true only says there is something; readOnDemand puts the
            // content in its place.
            row.values[field->index()] = !field->readOnDemand()    ? field->normalise(stored)
                                         : stored.toLongLong() < 0 ? QVariant()
                                                                   : QVariant(true);
        }
        if (m_rowIdColumn.isEmpty())
            row.identity = identityOf(row.stored);
        rows.append(std::move(row));
    }
    return rows;
}

// Takes the first matching row in the table's order, or the last when descending. When nothing
// matches, the current row stays as it was.
bool Table::moveTo(const Condition& condition, bool descending)
{
    QList<Row> rows = select(condition, descending, 1);
    if (rows.isEmpty())
        return false;
    setCurrent(std::move(rows.front()));
    return true;
}

// Identity, values and stored values must come from the same row, since later writes check one
// against the other. Clearing the flag makes the next access load the new row's content on demand.
void Table::setCurrent(Row row)
{
    m_identity = std::move(row.identity);
    m_row = std::move(row.values);
    m_stored = std::move(row.stored);
    m_onDemandRead = false;
}

// Runs no query yet: it only checks the name and clears the current row. The first row is read by
// fetchFirst.
void Table::openCursor()
{
    if (m_tableName.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no table name").arg(objectName()));
    setCurrent({});
}

void Table::closeCursor()
{
    setCurrent({});
}

bool Table::fetchFirst()
{
    return moveTo({});
}

bool Table::fetchNext()
{
    if (isEmpty())
        return false;
    // Goes on from the identity, not from a place in a result, so it works even if the current row
    // has been deleted meanwhile, and it meets rows added further on.
    return moveTo(afterIdentity(m_identity, false));
}

// The engine's lookup may be looser than equality, so several rows can match; the first in the
// table's order is taken.
bool Table::findKey(const QStringList& values)
{
    checkBrowseMode();
    if (!moveTo(keyMatches(values)))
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

// Stricter than gotoIdentity: the stored values must match as well, so a row that was changed
// since it was listed is not found.
bool Table::gotoRow(const Row& row)
{
    checkBrowseMode();
    if (!moveTo(sameRow(row.identity, row.stored)))
        return false;
    setPositioned(true);
    notify(&Dataset::currentChanged);
    return true;
}

QList<Table::Row> Table::allRows() const
{
    checkActive();
    return select({}, false, 0);
}

// Counts by reading all rows within the restriction, so its cost grows with the table.
int Table::recordCount() const
{
    return int(allRows().size());
}

QList<QVariant> Table::readRowForEdit()
{
    // The edit starts from the row as it is now; the post checks that it stayed so.
    if (!moveTo(identityIs(m_identity)))
        throw EDBEngineError::recordChanged();
    // The content must be there before the edit starts; otherwise the edit would be handed the
    // mere true of a listed row as the field's value.
    if (hasFieldsOnDemand())
        readOnDemand();
    return m_row;
}

// No affected row means that the WHERE clause no longer matched. A count of -1, Qt's answer when
// the number is unknown, fails too. Callers check before they commit.
void Table::checkWritten(const QSqlQuery& statement) const
{
    if (statement.numRowsAffected() < 1)
        throw EDBEngineError::recordChanged();
}

void Table::writeRow(bool inserting, const QList<QVariant>& values, const QList<QVariant>& original)
{
    const Engine& engine = session().engine();
    // An update writes only what the edit changed: a value another program stored in a
    // form of its own stays as it is stored.
    QStringList columns;
    QVariantList binds;
    // Collects the row in its stored form, from which the new identity and the next comparison are
    // made.
    QList<QVariant> written(qsizetype(fields().size()));
    for (const auto& field : fields()) {
        if (field->calculated())
            continue;
        const int i = field->index();
        // An insert skips this test and names every field that is not calculated, nulls included.
        if (!inserting && values[i] == original.value(i)) {
            written[i] = engine.storedBind(field->dataType(), m_stored[i]);
            continue;
        }
        columns.append(quoted(field->fieldName()));
        binds.append(bindable(field->dataType(), values[i]));
        written[i] = binds.back();
    }

    Session::Transaction transaction(session());
    session().noteWrite(m_tableName);
    QList<QVariant> rowId = m_identity;
    if (inserting) {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks.append(QStringLiteral("?"));
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(m_tableName, columns.join(u", "), marks.join(u", "));
        if (!m_rowIdColumn.isEmpty())
            sql += QStringLiteral(" RETURNING ") + quoted(m_rowIdColumn);
        // A table that numbers its rows tells the number as a row of its own.
        QSqlQuery numbered;
        // The reference points either to a kept statement or to "numbered", which is declared
        // outside the expression so that it is still alive when the number is read.
        QSqlQuery& statement = m_rowIdColumn.isEmpty() ? session().prepareKept(sql)
                                                       : (numbered = session().prepare(sql));
        for (const QVariant& bind : std::as_const(binds))
            statement.addBindValue(bind);
        session().exec(statement);
        if (!m_rowIdColumn.isEmpty()) {
            if (!statement.next())
                throw EDatabaseError(
                    QStringLiteral("%1: the new row has no number").arg(objectName()));
            rowId = {statement.value(0)};
        }
    } else {
        // Changed only if it is still exactly the row the edit began with; an edit that
        // changed nothing still writes (the row counts as changed, as in a save of it).
        QStringList assignments;
        for (const QString& column : std::as_const(columns))
            assignments.append(column + QStringLiteral(" = ?"));
        // An UPDATE needs at least one assignment, so the first order column is set to itself.
        // This adds no bind, and the WHERE clause still checks that the row is unchanged.
        if (assignments.isEmpty())
            assignments.append(QStringLiteral("%1 = %1").arg(orderColumns().front()));
        const Condition unchanged = sameRow(m_identity, m_stored);
        QSqlQuery& statement =
            session().prepareKept(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                      .arg(m_tableName, assignments.join(u", "), unchanged.sql));
        // The new values are bound before the condition's, as SET stands before WHERE.
        for (const QVariant& bind : std::as_const(binds))
            statement.addBindValue(bind);
        for (const QVariant& bind : unchanged.binds)
            statement.addBindValue(bind);
        session().exec(statement);
        checkWritten(statement);
    }
    transaction.commit();
    // Taken from the written values because the edit may have changed a key: the row is then found
    // under its new key, no longer under m_identity. A row number stays the same through an
    // update.
    const QList<QVariant> identity = m_rowIdColumn.isEmpty() ? identityOf(written) : rowId;
    // What the server made of a value read on demand is known only by asking it.
    if (hasFieldsOnDemand() && moveTo(identityIs(identity)))
        return;
    setCurrent({identity, values, written});
}

// Returns whether a row is left to stand on. Of the rows 1, 2 and 5, deleting 2 moves to 5 and
// deleting 5 moves back to 2; after the only row the current one is cleared.
bool Table::deleteRow()
{
    const QList<QVariant> identity = m_identity;
    const Condition unchanged = sameRow(identity, m_stored);
    Session::Transaction transaction(session());
    session().noteWrite(m_tableName);
    QSqlQuery& statement = session().prepareKept(
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_tableName, unchanged.sql));
    for (const QVariant& bind : unchanged.binds)
        statement.addBindValue(bind);
    session().exec(statement);
    checkWritten(statement);
    transaction.commit();
    // On to the next row, or the one before when the last row went.
    if (moveTo(afterIdentity(identity, false)) || moveTo(afterIdentity(identity, true), true))
        return true;
    setCurrent({});
    return false;
}

// A row whose stored values changed counts as gone, too; the first row of the table then becomes
// current. False means that there was no row to move to.
bool Table::refreshRow()
{
    // The row read anew, but only that row: a new one under its number is another.
    if (!isEmpty() && moveTo(sameRow(m_identity, m_stored)))
        return true;
    return moveTo({});
}

} // namespace zettlix
