#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct px_doc;

namespace zettlix {

// A field of a Paradox table: its name, its type (pxlib's pxf... codes), its length in
// the record, and where it starts in the record.
struct ParadoxField
{
    QString name;
    int type = 0;
    int length = 0;
    int offset = 0;
};

// A Paradox table (.db), read through pxlib: its fields, its code page and its records as
// bytes. Memo texts beyond a record's leading bytes live in the .mb file, which MemoFile
// reads. Opening checks that the file is a plain file as long as its header says.
class ParadoxTable
{
public:
    // Throws ImportError naming the file.
    explicit ParadoxTable(const QString& path);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    const QString& path() const { return m_path; }
    const std::vector<ParadoxField>& fields() const { return m_fields; }
    int recordCount() const { return m_recordCount; }
    // The DOS or Windows code page of the alpha fields and memos; 0 when the header has none.
    int codePage() const { return m_codePage; }

    // The bytes of a record (0 is the first); throws ImportError naming the row.
    QByteArray record(int index) const;

    // A field's value in a record; nothing where the field is empty.
    std::optional<QByteArray> alpha(const QByteArray& record, const ParadoxField& field) const;
    std::optional<double> number(const QByteArray& record, const ParadoxField& field) const;

private:
    [[noreturn]] void fail(const QString& what) const;
    static void onError(px_doc* doc, int level, const char* message, void* self);
    char* at(const QByteArray& record, const ParadoxField& field) const;

    struct Closer
    {
        void operator()(px_doc* doc) const;
    };

    QString m_path;
    std::unique_ptr<px_doc, Closer> m_doc;
    std::vector<ParadoxField> m_fields;
    int m_recordCount = 0;
    int m_recordSize = 0;
    int m_codePage = 0;
    mutable QString m_lastError;
};

} // namespace zettlix
