#pragma once

#include <QSqlRecord>
#include <QSqlResult>

struct pg_result;

namespace zettlix {

class PgDriver;

// One statement of PgDriver and its rows, held whole as libpq returns them.
class PgResult final : public QSqlResult
{
public:
    explicit PgResult(const PgDriver* driver);
    ~PgResult() override;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    // "?" marks outside quotes and comments become $1, $2, ...
    static QString numberedParameters(const QString& sql);

protected:
    QVariant handle() const override;
    bool reset(const QString& sql) override;
    bool prepare(const QString& sql) override;
    bool exec() override;
    bool fetch(int row) override;
    bool fetchFirst() override;
    bool fetchLast() override;
    QVariant data(int column) override;
    bool isNull(int column) override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;

private:
    const PgDriver& pgDriver() const;
    bool take(pg_result* result);
    void clear();

    pg_result* m_result = nullptr;
    QString m_prepared;
};

} // namespace zettlix
