#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace zettlix {

class Session;

// Beside SQLite's trigram table, the notes by their words: which notes hold a word, and
// every word there is, by its trigrams. A term of letters and digits alone lies inside one
// word wherever it occurs, so the few words that hold it name exactly the notes that do:
// a question of a few short lists where the trigram table walks the long lists of every
// trigram of the term. Words are as FTS5's ascii tokenizer cuts them: runs of ASCII letters
// and digits and of every other character above ASCII.
//
// A row of the trigram table is in the word table once its key says so ("Worte"): a
// Zettlix that knows no words (an older one) takes notes in without, and until they are
// in, the search goes by trigrams.
class WordIndex
{
public:
    static bool exists(Session& session);
    // The tables, in the transaction that makes the trigram table.
    static void createTables(Session& session);
    // Adds the tables to an older Zettlix's index, whose rows then come in as a backlog
    // (unworded). False where there was nothing to add.
    static bool add(Session& session);

    // Rows of the trigram table not in the word table yet.
    static qint64 unworded(Session& session);
    // Takes up to count of those in; returns how many.
    static qint64 fill(Session& session, qint64 count);
    // The rows named by ids (SQL selecting trigram table rows, with its bound values),
    // which the trigram table has just taken in, come in; before the trigram table lets
    // rows go, takeOut lets them go here. takeIn returns how many came in.
    static qint64 takeIn(Session& session, const QString& ids, const QVariantList& values);
    static void takeOut(Session& session, const QString& ids, const QVariantList& values);

    // The FTS5 query of the word table for notes holding every term, or none where a term
    // cannot go by words (a sign of ASCII in it, or too many words holding it) or the
    // table lacks rows.
    static std::optional<QString> match(Session& session, const QStringList& terms);

    // The words of a text, each once.
    static QStringList wordsOf(QStringView text);
    // Whether every occurrence of a term lies inside one word.
    static bool withinWord(QStringView term);

    // A term in more words than this goes by trigrams: each word costs the question a
    // list of its own.
    static constexpr int MostWords = 64;
};

} // namespace zettlix
