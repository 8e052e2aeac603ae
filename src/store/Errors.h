#pragma once

#include "Exception.h"

#include <QList>

namespace zettlix {

// A data-access error: a dataset used in the wrong state, a required value missing.
class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

// A required field of a row to be written holds no value.
class ERequiredFieldError : public EDatabaseError
{
public:
    using EDatabaseError::EDatabaseError;
};

// One entry of an engine error: the engine's code and its message.
struct EngineErrorEntry
{
    int errorCode = 0;
    QString message;
};

// An error reported by the database engine, with its list of entries; the first entry's
// code tells the kind (EngineErrorCode).
class EDBEngineError : public EDatabaseError
{
public:
    EDBEngineError(QString message, QList<EngineErrorEntry> errors);
    // The row a command meant was changed or deleted by another user meanwhile.
    static EDBEngineError recordChanged();

    const QList<EngineErrorEntry>& errors() const { return m_errors; }
    int errorCount() const { return int(m_errors.size()); }
    // A lost connection that an earlier error of the same outage reported already.
    bool repeatsOutage() const { return m_repeatsOutage; }
    void setRepeatsOutage(bool repeats) { m_repeatsOutage = repeats; }

private:
    QList<EngineErrorEntry> m_errors;
    bool m_repeatsOutage = false;
};

// The program's own error, raised by the data module.
class EProgrammError : public Exception
{
public:
    using Exception::Exception;
};

// Codes of engine errors that the program tells apart, the same on every engine.
namespace EngineErrorCode {
inline constexpr int Unknown = 0;
inline constexpr int KeyViolation = 9729;   // 0x2601
inline constexpr int RecordChanged = 10259; // the row changed since the edit began
inline constexpr int Locked = 10243;        // the database stayed locked
inline constexpr int Unavailable = 8453;    // the database cannot be reached
inline constexpr int ReadOnly = 10245;      // the database may not be written by this user
} // namespace EngineErrorCode

// The data-access layer's messages, in the words users of such programs know.
namespace DataMessages {
QString fieldMustHaveValue(const QString& field);
QString memoTooLong(const QString& field, qsizetype bytes);
QString notInEditMode();
QString emptyDataset();
QString readOnlyDataset();
QString recordChanged();
QString locked();
QString readOnlyDatabase(const QString& database);
QString notOpen(const QString& dataset);
} // namespace DataMessages

} // namespace zettlix
