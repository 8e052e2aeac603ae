#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace zettlix {

class Dataset;

enum class FieldType
{
    DateTime,
    String,
    Memo,
    Boolean,
};

// The most a memo holds, in bytes of UTF-8: generous for a note, and small enough that
// a window listing many of them stays small.
inline constexpr qsizetype MaxMemoBytes = 1024 * 1024;

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0; // strings: the most characters kept
    bool required = false;
    bool calculated = false;
    // A memo read only when its value is asked for, for the current row: a list of rows
    // holds no texts, only whether each has one. Only for rows that are never changed.
    bool readOnDemand = false;
};

// A persistent field of a dataset: reads and writes its column of the current row.
// Values are held normalised: a date and time of whole seconds (a wall-clock time held
// with the UTC spec, see Engine), a string, a boolean, or null. What the user gives as
// an empty text is null; writing a string longer than the field keeps its first
// characters, and NUL characters, which not every engine can store, are dropped.
class Field
{
public:
    Field(Dataset& dataset, int index, FieldDef def);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    Dataset& dataSet() const { return m_dataset; }
    int index() const { return m_index; }
    const QString& fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    int size() const { return m_def.size; }
    bool required() const { return m_def.required; }
    bool calculated() const { return m_def.calculated; }
    bool readOnDemand() const { return m_def.readOnDemand; }

    // The value; a time stamp as a local date and time.
    QVariant value() const;
    // The value in its normal form, without conversion: for what runs once per row.
    QVariant rawValue() const;
    bool isNull() const { return rawValue().isNull(); }
    QString asString() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;
    // What a grid shows: a memo shows only a placeholder.
    QString displayText() const;

    void setValue(const QVariant& value);
    void setAsString(const QString& text);
    void setAsDateTime(const QDateTime& value);
    void setAsBoolean(bool value);
    void clear() { setValue(QVariant()); }

    // The typed value that a text stands for in this field; throws when it stands for none.
    QVariant fromText(const QString& text) const;
    // Brings a value as read into the field's normal form.
    QVariant normalise(const QVariant& value) const;
    // The normal form of a value to write: cut to size, without NUL characters.
    QVariant forWriting(const QVariant& value) const;
    // The same for a text and a size (0: any length): cut between two characters.
    static QString textForWriting(QString text, int size);
    // The text forms of a value of this field.
    QString textOf(const QVariant& value) const;
    QString displayTextOf(const QVariant& value) const;

private:
    Dataset& m_dataset;
    int m_index;
    FieldDef m_def;
};

} // namespace zettlix
