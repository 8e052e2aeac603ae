#pragma once

#include "DatabaseLocation.h"
#include "NoteSearch.h"
#include "SearchTerms.h"

#include <QThread>

#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace zettlix {

class Session;

// A thread with a connection of its own, opened when first needed, that searches one part
// of SQLite's index while another thread searches the others (PartedSearch).
class SearchHelper
{
public:
    explicit SearchHelper(DatabaseLocation location);
    ~SearchHelper();
    SearchHelper(const SearchHelper&) = delete;
    SearchHelper& operator=(const SearchHelper&) = delete;

    // NoteSearch::find on the helper's thread; the future holds what it throws.
    std::future<std::vector<quint64>> find(const SearchTerms& terms, const QString& user,
                                           std::optional<int> most, const IndexPart& part);
    // Closes the connection; the next search opens it again.
    void close();

private:
    const DatabaseLocation m_location;
    QThread m_thread;
    QObject* m_context = nullptr; // lives on m_thread
    // Used and destroyed on m_thread alone.
    std::unique_ptr<Session> m_session;
};

} // namespace zettlix
