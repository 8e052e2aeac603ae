// Searching many notes of German texts, on SQLite and, where ZETTLIX_BENCH_PG names a
// server, on PostgreSQL as a member of the group; each figure against a floor measured in
// the same run:
// - every key press of a few words typed letter by letter, from the key to the filtered
//   tree painted, p50 and p99, against the same terms found by a LIKE scan of every note;
// - a note written with the index against one written without it (SQLite: before the
//   index is made; PostgreSQL: into a database set up without the search), and on SQLite
//   each note's share of taking the notes written into the index later; on PostgreSQL a
//   private note too, which its own index holds;
// - the index's size against the notes'.
// Usage: bench_search [notes...]   (default: 100000 300000)
// ZETTLIX_BENCH_SERVER_ONLY=1 leaves SQLite out; ZETTLIX_BENCH_KEYS=1 prints every key press.

#include "BenchSupport.h"
#include "Engine.h"
#include "IndexBacklog.h"
#include "NoteKey.h"
#include "NoteSearch.h"
#include "PartedSearch.h"
#include "SearchIndex.h"
#include "SearchTerms.h"
#include "SqlHelpers.h"
#include "TopicMarks.h"
#include "TopicsModel.h"
#include "TreeSearch.h"
#include "UserName.h"

#include <QApplication>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace zettlix;
using namespace zettlix::bench;

namespace {

const QStringList Words =
    QStringLiteral(
        "Besprechung Termin Kunde Angebot Rechnung Lieferung Straße Größe Käse Brötchen Müller "
        "Schmidt Bäckerei Grüße Übergabe Änderung Prüfung Gespräch Projekt Planung Woche Montag "
        "Dienstag Mittwoch Donnerstag Freitag Sonnabend Sonntag Urlaub Vertretung Schlüssel Büro "
        "Drucker Papier Toner Computer Passwort Zugang Server Netzwerk Telefon Nummer Adresse "
        "bitte danke morgen heute gestern nächste letzte neue alte große kleine wichtig dringend "
        "erledigt offen geschlossen Frage Antwort Hinweis Notiz Liste Einkauf Milch Brot Butter "
        "Kaffee Zucker Wasser Saft Obst Gemüse Äpfel Birnen Kirschen Erdbeeren Kartoffeln Zwiebeln "
        "und oder aber mit ohne für gegen über unter zwischen nach vor bei von zu im am das die "
        "der "
        "ein eine ist sind war wird wurde haben hat hatte können muss soll darf Auftrag Lager "
        "Bestellung Versand Paket Kurier Fahrer Wagen Parkplatz Kantine Mittagessen Sitzung "
        "Protokoll "
        "Vorlage Entwurf Vertrag Unterschrift Stempel Akte Ordner Schrank Regal Fenster Heizung")
        .split(u' ');

// Texts of German words as people write them: a few words very often, most of them
// seldom (Zipf's law), over the words above and compounds of two of them.
class Notes
{
public:
    explicit Notes(quint32 seed) : m_random(seed)
    {
        m_words = Words;
        std::mt19937 made(1);
        for (int i = 0; m_words.size() < 6000 && i < 100000; ++i) {
            const QString& first = Words[qsizetype(made() % std::uint32_t(Words.size()))];
            const QString& second = Words[qsizetype(made() % std::uint32_t(Words.size()))];
            if (first.front().isUpper() && second.front().isUpper() && first != second)
                m_words << first + second.toLower();
        }
        std::vector<double> weights;
        for (qsizetype rank = 0; rank < m_words.size(); ++rank)
            weights.push_back(1.0 / double(rank + 1));
        m_pick = std::discrete_distribution<qsizetype>(weights.begin(), weights.end());
    }

    QString text()
    {
        const int length = std::uniform_int_distribution<int>(200, 2000)(m_random);
        QString text;
        text.reserve(length + 32);
        while (text.size() < length) {
            if (!text.isEmpty())
                text += u' ';
            text += word();
        }
        return text;
    }
    QString subject() { return word() + u' ' + word(); }
    // What is typed, letter by letter: words of every frequency, from one in a few notes to
    // one in thousands, a part inside words, and two words.
    QStringList typed() const
    {
        QStringList typed;
        for (const qsizetype rank : {20, 100, 500, 1000, 2000, 4000})
            typed << m_words[rank].toLower();
        typed << QStringLiteral("eiz") << m_words[300].toLower() + u' ' + m_words[3000].toLower();
        return typed;
    }

private:
    const QString& word() { return m_words[m_pick(m_random)]; }

    QStringList m_words;
    std::discrete_distribution<qsizetype> m_pick;
    std::mt19937 m_random;
};

void fill(Session& session, int count, const QString& sender, bool someOthers)
{
    Notes notes(42);
    const bool onServer = session.location().kind == DatabaseLocation::Kind::Postgres;
    session.execSql(QStringLiteral("DELETE FROM notiz"));
    const QDateTime start(QDate(2015, 1, 1), QTime(8, 0));
    constexpr int Batch = 5000;
    for (int done = 0; done < count;) {
        Session::Transaction transaction(session);
        QSqlQuery insert = session.prepare(QStringLiteral(
            R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat") VALUES (?, ?, ?, ?, ?))"));
        for (const int end = std::min(count, done + Batch); done < end; ++done) {
            insert.bindValue(0, Engine::encodeDateTime(start.addSecs(qint64(done) * 37)));
            insert.bindValue(1,
                             someOthers && !onServer && done % 3 ? QStringLiteral("bert") : sender);
            insert.bindValue(2, notes.subject());
            insert.bindValue(3, notes.text());
            insert.bindValue(4, done % 10 == 0);
            session.exec(insert);
        }
        transaction.commit();
    }
}

// On SQLite, the pages written so far moved from the write-ahead log into the database,
// so that no measurement pays for the filling before it.
void settle(Session& session)
{
    if (session.location().kind != DatabaseLocation::Kind::Postgres)
        session.execSql(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// The time of writing one note, as the program does: a transaction of its own.
double writeMs(Session& session, const QString& sender, bool isPrivate, int from)
{
    settle(session);
    Notes notes(7);
    int i = from;
    return medianMs(200, [&] {
        Session::Transaction transaction(session);
        QSqlQuery& insert = session.prepareKept(QStringLiteral(
            R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat") VALUES (?, ?, ?, ?, ?))"));
        insert.addBindValue(
            Engine::encodeDateTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0)).addSecs(++i)));
        insert.addBindValue(sender);
        insert.addBindValue(notes.subject());
        insert.addBindValue(notes.text());
        insert.addBindValue(isPrivate);
        session.exec(insert);
        transaction.commit();
    });
}

// The tree of all notes, as the window fills it.
void readTree(Session& session, const QString& user, TopicsModel& model)
{
    model.reset([&](TopicRows& rows) {
        QSqlQuery query = session.prepare(QStringLiteral(
            R"(SELECT "Zeitmarke", "Absender", "Betref", "Privat" FROM notiz
               WHERE "Privat" = FALSE OR "Absender" = ? ORDER BY "Privat", "Betref")"));
        query.setForwardOnly(true);
        query.addBindValue(user);
        session.exec(query);
        while (query.next())
            rows.append(query.value(3).toBool() ? TopicRows::Privat : TopicRows::Offentlich,
                        TopicRows::secondsOf(query.value(0)), query.value(1).toString(),
                        query.value(2).toString());
    });
}

struct Percentiles
{
    double p50;
    double p99;
};

// Every key press of the words typed: the search of what is typed so far, the tree
// filtered by it and painted. Presses that leave every term shorter than the index's
// trigrams search nothing (the field waits for a third letter) and are not counted.
Percentiles keyPresses(Session& session, const QString& user, TopicsModel& model, QTreeView& tree,
                       bool scan)
{
    std::vector<double> times;
    // As the window's search does: a large index in parts at once.
    PartedSearch parted(session.location());
    for (const QString& word : Notes(0).typed()) {
        for (qsizetype length = 1; length <= word.size(); ++length) {
            const SearchTerms terms = SearchTerms::parse(word.left(length));
            if (std::none_of(terms.terms().begin(), terms.terms().end(), &NoteSearch::indexable))
                continue;
            QElapsedTimer clock;
            clock.start();
            // As the window asks: the first notes found, and whether there are more.
            constexpr int Most = TreeSearch::MostShown + 1;
            const std::vector<quint64> keys = scan ? NoteSearch::scan(session, terms, user, Most)
                                                   : parted.find(session, terms, user, Most);
            const double queried = double(clock.nsecsElapsed()) / 1e6;
            model.setFilter(TopicFilter::Keys(keys.begin(), keys.end()));
            if (qEnvironmentVariableIsSet("ZETTLIX_BENCH_KEYS"))
                std::printf("  %-30s %7zu found, %6.1f ms to find, ", qPrintable(word.left(length)),
                            keys.size(), queried);
            tree.expandAll();
            tree.repaint();
            times.push_back(double(clock.nsecsElapsed()) / 1e6);
            if (qEnvironmentVariableIsSet("ZETTLIX_BENCH_KEYS"))
                std::printf("%6.1f ms to the tree painted\n", times.back());
        }
        model.setFilter(std::nullopt);
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) {
        return times[std::min(times.size() - 1, std::size_t(share * double(times.size())))];
    };
    return {at(0.5), at(0.99)};
}

void measure(const char* engine, Session& session, const QString& user, int count)
{
    const bool onServer = session.location().kind == DatabaseLocation::Kind::Postgres;
    const QByteArray prefix = QByteArray(engine) + ' ' + QByteArray::number(count) + " notes: ";
    const auto name = [&](const char* what) { return prefix + what; };

    QElapsedTimer clock;
    clock.start();
    fill(session, count, user, true);
    print(name("filled in").constData(), double(clock.elapsed()) / 1000, "s");

    double withoutIndex = 0;
    double withIndex = 0;
    // On the server only: private notes have an index of their own, by sender.
    double privateWithout = 0;
    double privateWith = 0;
    if (onServer) {
        // Into the same tables on the same server, set up without the search.
        const std::optional<DatabaseLocation> plain = benchPostgres("ZETTLIX_BENCH_PG_PLAIN");
        if (!plain) {
            std::fprintf(stderr, "bench_search: ZETTLIX_BENCH_PG_PLAIN is not set\n");
            std::exit(1);
        }
        // As many notes there as here: a write costs more in a larger table. In batches,
        // as the counting trigger's row grows a version for every note of a transaction.
        Session without(*plain);
        without.execSql(QStringLiteral("DELETE FROM notiz"));
        constexpr int Batch = 5000;
        for (int first = 1; first <= count; first += Batch)
            without.execSql(
                QStringLiteral(
                    R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
SELECT TIMESTAMP '2000-01-01' + make_interval(secs => g), session_user, 'Notiz ' || g,
       repeat('Text ', 200), g % 10 = 0
FROM generate_series(%1, %2) g)")
                    .arg(first)
                    .arg(std::min(count, first + Batch - 1)));
        // The notes filled, taken in as a search takes them, batch by batch.
        clock.restart();
        IndexBacklog::catchUp(session);
        report(name("index made for every note").constData(), double(clock.elapsed()) / 1000, "s");
        withoutIndex = writeMs(without, user, false, 0);
        withIndex = writeMs(session, user, false, 1000);
        privateWithout = writeMs(without, user, true, 2000);
        privateWith = writeMs(session, user, true, 3000);
    } else {
        withoutIndex = writeMs(session, user, false, 0);
        const qint64 before = sql::singleValue(
            session, QStringLiteral(
                         "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"));
        clock.restart();
        SearchIndex::create(session);
        report(name("index made for every note").constData(), double(clock.elapsed()) / 1000, "s");
        const qint64 after = sql::singleValue(
            session, QStringLiteral(
                         "SELECT page_count * page_size FROM pragma_page_count, pragma_page_size"));
        report(name("index size").constData(), double(after - before) / (1 << 20), "MiB",
               double(before) / (1 << 20));
        withIndex = writeMs(session, user, false, 1000);
    }
    report(name("a note written, with the index").constData(), withIndex, "ms", withoutIndex,
           "1.3");
    if (onServer)
        report(name("a private note written, with the index").constData(), privateWith, "ms",
               privateWithout, "1.3");
    {
        // The notes written above, queued by the write, as the search takes them in later.
        const qint64 queued = IndexBacklog::size(session);
        settle(session);
        clock.restart();
        IndexBacklog::catchUp(session);
        report(name("a note taken into the index later").constData(),
               double(clock.nsecsElapsed()) / 1e6 / double(std::max<qint64>(queued, 1)), "ms",
               withoutIndex);
    }
    if (onServer) {
        // The folded texts, their indexes, the queue and the words.
        const qint64 index = sql::singleValue(session, QStringLiteral(R"(SELECT
                pg_total_relation_size('public.zettlix_search_notes') +
                pg_total_relation_size('public.zettlix_search_queue') +
                pg_total_relation_size('public.zettlix_vocabulary'))"));
        const qint64 notes =
            sql::singleValue(session, QStringLiteral("SELECT pg_table_size('public.notiz')"));
        report(name("index size").constData(), double(index) / (1 << 20), "MiB",
               double(notes) / (1 << 20));
        session.execSql(QStringLiteral("ANALYZE notiz"));
    }

    TopicMarks marks;
    TopicsModel model(marks);
    model.setCaptions(QStringLiteral("Zettlix"), QStringLiteral("Offentlich"),
                      QStringLiteral("Privat"));
    QTreeView tree;
    tree.setHeaderHidden(true);
    tree.setUniformRowHeights(true);
    tree.setModel(&model);
    tree.resize(300, 700);
    tree.show();
    readTree(session, user, model);
    tree.expandAll();
    tree.repaint();

    // Once each, so that neither side reads a cold cache.
    keyPresses(session, user, model, tree, false);
    const Percentiles scan = keyPresses(session, user, model, tree, true);
    const Percentiles found = keyPresses(session, user, model, tree, false);
    const char* goal = onServer ? "80 ms and 0.05" : "50 ms and 0.05";
    report(name("key press to tree painted, p50").constData(), found.p50, "ms", scan.p50, goal);
    report(name("key press to tree painted, p99").constData(), found.p99, "ms", scan.p99, goal);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    if (counts.empty())
        counts = {100000, 300000};
    const QString me = currentLoginName();
    for (const int count : counts) {
        if (!qEnvironmentVariableIsSet("ZETTLIX_BENCH_SERVER_ONLY")) {
            QTemporaryDir dir;
            DatabaseLocation location;
            location.alias = QStringLiteral("Bench");
            location.path = dir.filePath(QStringLiteral("Zettlix.db"));
            location.configFile = QStringLiteral("(bench)");
            Session session(location);
            measure("SQLite", session, me, count);
        }
        if (const std::optional<DatabaseLocation> server = benchPostgres()) {
            Session session(*server);
            measure("PostgreSQL", session, me, count);
        }
    }
    return 0;
}
