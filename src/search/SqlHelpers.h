#pragma once

#include <QString>

namespace zettlix {

class Session;

// Small questions the search puts to a database, on either engine.
namespace sql {

bool onPostgres(const Session& session);
// The first column of the first row of a statement's answer; 0 without a row.
qint64 singleValue(Session& session, const QString& statement);
// A text as one phrase of an FTS5 query, whatever it holds.
QString ftsPhrase(const QString& text);

} // namespace sql

} // namespace zettlix
