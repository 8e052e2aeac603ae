/*
 * Builds the errors and message texts of the data-access layer. The message functions only return
 * text, so the caller picks the exception type, while recordChanged() also pairs its text with an
 * engine code.
 */
#include "Errors.h"

namespace zettlix {

EDBEngineError::EDBEngineError(QString message, QList<EngineErrorEntry> errors)
    : EDatabaseError(std::move(message)), m_errors(std::move(errors))
{}

EDBEngineError EDBEngineError::recordChanged()
{
    // The text serves as both the exception's message and its one entry's, so code that reads the
    // first entry finds RecordChanged there.
    return EDBEngineError(DataMessages::recordChanged(),
                          {{EngineErrorCode::RecordChanged, DataMessages::recordChanged()}});
}

namespace DataMessages {

QString fieldMustHaveValue(const QString& field)
{
    return QStringLiteral("Field '%1' must have a value").arg(field);
}

QString memoTooLong(const QString& field, qsizetype bytes)
{
    // Rounds up to whole KB: 1048577 bytes, one over 1 MB, gives 1025, where plain division would
    // give 1024 and seem to fit.
    return QStringLiteral("Field '%1' holds %2 KB; it holds at most 1 MB")
        .arg(field)
        .arg((bytes + 1023) / 1024);
}

QString notInEditMode()
{
    return QStringLiteral("Dataset not in edit or insert mode");
}

QString emptyDataset()
{
    return QStringLiteral("Cannot perform this operation on an empty dataset");
}

QString readOnlyDataset()
{
    return QStringLiteral("Cannot modify a read-only dataset");
}

QString recordChanged()
{
    return QStringLiteral("Record changed or deleted by another user");
}

QString locked()
{
    return QStringLiteral("The notes are locked by another user; try again in a moment");
}

QString readOnlyDatabase(const QString& database)
{
    return QStringLiteral("Cannot write %1: it is read-only for you").arg(database);
}

QString notOpen(const QString& dataset)
{
    return QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(dataset);
}

} // namespace DataMessages

} // namespace zettlix
