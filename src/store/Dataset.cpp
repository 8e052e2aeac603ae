/*
 * Keeps one current row and at most one pending change of it, while the virtual functions of a
 * derived class move the cursor and write to the database. An edit works on m_editBuffer beside
 * m_originalBuffer, the row as it was when the edit began; post() hands both to writeRow().
 * Moving, inserting and refreshing pass through checkBrowseMode() first, so a pending change is
 * settled before the cursor leaves its row. Each positioning step recomputes the calculated
 * fields, which live in m_calcBuffer. Signals go out through notify(), which holds them back while
 * controls are disabled.
 */
#include "Dataset.h"

#include "Errors.h"

namespace zettlix {

Dataset::Dataset(Session& session, QObject* parent) : QObject(parent), m_session(session) {}

Dataset::~Dataset() = default;

Field& Dataset::addField(FieldDef def)
{
    // The size before the append becomes the field's index: the first field gets 0, the second 1.
    // That index addresses the edit and calculation buffers as well as rowValue(), so the order of
    // the calls matters.
    m_fields.push_back(std::make_unique<Field>(*this, int(m_fields.size()), std::move(def)));
    m_calcBuffer.resize(qsizetype(m_fields.size()));
    return *m_fields.back();
}

Field* Dataset::findField(const QString& name) const
{
    for (const auto& field : m_fields)
        if (field->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

Field& Dataset::fieldByName(const QString& name) const
{
    if (Field* field = findField(name))
        return *field;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
}

void Dataset::checkActive() const
{
    if (!active())
        throw EDatabaseError(DataMessages::notOpen(objectName()));
}

void Dataset::open()
{
    if (active())
        return;
    // The state changes only once the cursor is open; if openCursor() throws, the dataset is still
    // inactive.
    openCursor();
    m_state = DatasetState::Browse;
    m_bof = true;
    setPositioned(fetchFirst());
    doAfterOpen();
    notify(&Dataset::stateChanged);
    notify(&Dataset::dataChanged);
}

void Dataset::close()
{
    if (!active())
        return;
    // The hook runs while the dataset is still active, so a handler can read the row or post a
    // pending change. Whatever is pending after it is discarded, not written.
    doBeforeClose();
    m_editBuffer.clear();
    m_originalBuffer.clear();
    m_modified = false;
    closeCursor();
    m_state = DatasetState::Inactive;
    m_hasRow = false;
    m_eof = m_bof = true;
    notify(&Dataset::stateChanged);
    notify(&Dataset::dataChanged);
}

void Dataset::doAfterOpen()
{
    if (afterOpen)
        afterOpen(*this);
}

void Dataset::doBeforeClose()
{
    if (beforeClose)
        beforeClose(*this);
}

void Dataset::first()
{
    checkBrowseMode();
    m_bof = true;
    setPositioned(fetchFirst());
    notify(&Dataset::currentChanged);
}

void Dataset::next()
{
    checkBrowseMode();
    if (m_eof)
        return;
    if (fetchNext()) {
        m_bof = false;
        calculateFields();
    } else {
        // The end shows only on the step past the last row, and that row stays current. With three
        // rows, first() and two calls of next() reach the third; one more call sets eof.
        m_eof = true;
    }
    notify(&Dataset::currentChanged);
}

void Dataset::setPositioned(bool hasRow)
{
    m_hasRow = hasRow;
    m_eof = !hasRow;
    // Must come after m_hasRow is set, because calculateFields() does nothing but clear when there
    // is no row.
    calculateFields();
}

void Dataset::insert()
{
    checkBrowseMode();
    if (!canModify())
        throw EDatabaseError(DataMessages::readOnlyDataset());
    // Every field starts as null. m_hasRow is left alone, so cancel() returns to the row that was
    // current before.
    m_editBuffer = QList<QVariant>(qsizetype(m_fields.size()));
    m_originalBuffer.clear();
    m_modified = false;
    m_state = DatasetState::Insert;
    notify(&Dataset::stateChanged);
}

void Dataset::edit()
{
    checkActive();
    if (editing())
        return;
    if (!m_hasRow) {
        insert();
        return;
    }
    if (!canModify())
        throw EDatabaseError(DataMessages::readOnlyDataset());
    // The hook comes before the row is read and the state changes, so a handler that throws
    // prevents the edit.
    if (beforeEdit)
        beforeEdit(*this);
    m_originalBuffer = readRowForEdit();
    m_editBuffer = m_originalBuffer;
    m_modified = false;
    m_state = DatasetState::Edit;
    notify(&Dataset::stateChanged);
}

void Dataset::post()
{
    if (!editing())
        throw EDatabaseError(DataMessages::notInEditMode());
    // The checks come before any write, and a throw leaves state and buffers as they are, so the
    // user can correct the value and post again.
    for (const auto& field : m_fields) {
        const QVariant& value = m_editBuffer[field->index()];
        if (field->required() && !field->calculated() && value.isNull())
            throw ERequiredFieldError(DataMessages::fieldMustHaveValue(field->fieldName()));
        if (field->dataType() == FieldType::Memo && !value.isNull()) {
            // The limit counts UTF-8 bytes, not characters: "ä" is one QChar but two bytes.
            const qsizetype bytes = value.toString().toUtf8().size();
            if (bytes > MaxMemoBytes)
                throw EDatabaseError(DataMessages::memoTooLong(field->fieldName(), bytes));
        }
    }
    // The buffers are cleared only after this returns, so a refused write keeps the pending
    // change.
    writeRow(m_state == DatasetState::Insert, m_editBuffer, m_originalBuffer);
    m_editBuffer.clear();
    m_originalBuffer.clear();
    m_modified = false;
    m_state = DatasetState::Browse;
    setPositioned(true);
    notify(&Dataset::stateChanged);
    notify(&Dataset::dataChanged);
}

void Dataset::cancel()
{
    if (!editing())
        return;
    m_editBuffer.clear();
    m_originalBuffer.clear();
    m_modified = false;
    m_state = DatasetState::Browse;
    // The state is already Browse here, so that a handler reads the stored row and not the edit
    // buffer.
    calculateFields();
    notify(&Dataset::stateChanged);
    notify(&Dataset::dataChanged);
}

void Dataset::remove()
{
    checkActive();
    // A new row has nothing stored to delete. In the Edit state, by contrast, the stored row is
    // deleted and its pending change goes with it.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (!m_hasRow)
        throw EDatabaseError(DataMessages::emptyDataset());
    if (!canDelete())
        throw EDatabaseError(DataMessages::readOnlyDataset());
    const bool left = deleteRow();
    m_editBuffer.clear();
    m_originalBuffer.clear();
    m_modified = false;
    m_state = DatasetState::Browse;
    setPositioned(left);
    notify(&Dataset::stateChanged);
    notify(&Dataset::dataChanged);
}

void Dataset::checkBrowseMode()
{
    checkActive();
    if (!editing())
        return;
    // An insert() followed by next() without any value set leaves no row behind. If post() throws,
    // the caller's move does not take place.
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::refresh()
{
    checkBrowseMode();
    setPositioned(refreshRow());
    notify(&Dataset::dataChanged);
}

void Dataset::resetAfterFailure() noexcept
{
    try {
        // Cancelling first matters: refresh() calls checkBrowseMode(), which would otherwise post
        // the very change that failed.
        cancel();
        if (active())
            refresh();
    } catch (...) {
    }
}

void Dataset::disableControls()
{
    ++m_disableCount;
}

void Dataset::enableControls()
{
    // Calls nest, and only the outermost one emits. After two disables and a change, the first
    // enable brings the count from 2 to 1 silently, the second to 0 with a single dataChanged,
    // whichever signals were held back. A surplus call does nothing.
    if (m_disableCount > 0 && --m_disableCount == 0 && m_changedWhileDisabled) {
        m_changedWhileDisabled = false;
        Q_EMIT dataChanged();
    }
}

void Dataset::notify(void (Dataset::*signal)())
{
    if (m_disableCount > 0) {
        m_changedWhileDisabled = true;
        return;
    }
    (this->*signal)();
}

QVariant Dataset::fieldValue(const Field& field) const
{
    // Calculated fields come first because their slots in the edit buffer hold only nulls, even
    // while editing.
    if (field.calculated())
        return m_calcBuffer[field.index()];
    if (editing())
        return m_editBuffer[field.index()];
    if (!m_hasRow)
        return {};
    return rowValue(field.index());
}

void Dataset::setFieldValue(const Field& field, const QVariant& value)
{
    // Calculated fields accept values only while onCalcFields runs, and such a value does not
    // count as a modification.
    if (field.calculated() && m_calculating) {
        m_calcBuffer[field.index()] = value;
        return;
    }
    if (!editing() || field.calculated())
        throw EDatabaseError(DataMessages::notInEditMode());
    m_editBuffer[field.index()] = value;
    m_modified = true;
    notify(&Dataset::dataChanged);
}

QList<QVariant> Dataset::currentValues() const
{
    QList<QVariant> values;
    values.reserve(qsizetype(m_fields.size()));
    // Reads the cursor's row and ignores a pending change. Calculated fields yield null but keep
    // their place, so positions still match the field indexes.
    for (const auto& field : m_fields)
        values.append(field->calculated() || !m_hasRow ? QVariant() : rowValue(field->index()));
    return values;
}

void Dataset::calculateFields()
{
    // Cleared first, so that a field the handler leaves unset does not show the previous row's
    // value.
    for (auto& value : m_calcBuffer)
        value = QVariant();
    if (!onCalcFields || !m_hasRow)
        return;
    m_calculating = true;
    try {
        onCalcFields(*this);
    } catch (...) {
        // Were the flag left set, calculated fields could be written from outside the handler.
        m_calculating = false;
        throw;
    }
    m_calculating = false;
}

QList<QVariant> Dataset::readRowForEdit()
{
    return currentValues();
}

void Dataset::writeRow(bool, const QList<QVariant>&, const QList<QVariant>&)
{
    throw EDatabaseError(DataMessages::readOnlyDataset());
}

bool Dataset::deleteRow()
{
    throw EDatabaseError(DataMessages::readOnlyDataset());
}

} // namespace zettlix
