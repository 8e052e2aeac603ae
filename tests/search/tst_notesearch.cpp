#include "IndexBacklog.h"
#include "NoteKey.h"
#include "NoteSearch.h"
#include "PartedSearch.h"
#include "SearchIndex.h"
#include "SearchTerms.h"
#include "SqlHelpers.h"
#include "TestDatabase.h"
#include "TextFold.h"
#include "TopicRows.h"
#include "WordIndex.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <set>

using namespace zettlix;
using namespace zettlix::test;
using namespace Qt::StringLiterals;

// Finding notes by what they hold, on both engines, within what the user may see.
class TestNoteSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void termsAsTyped_data();
    void termsAsTyped();
    void whatMatches_data();
    void whatMatches();
    void ownPrivateNotesMatchAlike_data() { whatMatches_data(); }
    void ownPrivateNotesMatchAlike();
    void theIndexFollowsEveryWriter();
    void takingInWaitsForNobody();
    void takingInLongNotesGoesInParts();
    void aSearchStopsAtMost();
    void olderAndOddServersStillSearch();
    void theServerFoldsAsTheProgram();
    void othersPrivateNotesStayHidden();
    void buildingTellsProgressAndMayStop();
    void anOlderIndexComesToQueue();
    void anOlderIndexGetsItsWords();
    void aTermInManyWords();
    void aLongWordIsFoundAnywhere();

private:
    QStringList found(const QString& typed, bool scan = false) const;
    // Whether the note written since are found alike before the index took them in and
    // after: so on SQLite; on the server, where it is written with the note, once.
    template <typename Check>
    void queuedAndTakenIn(const Check& check) const;
    void forgetWords() const;
    QString insert(const QString& stamp, const QString& sender, const QString& subject,
                   const QString& text, bool isPrivate) const;

    std::unique_ptr<TestDatabase> m_db;
    std::shared_ptr<Session> m_me;
    // Three parts of a row or more, as a large index is searched.
    std::unique_ptr<PartedSearch> m_parted;
    QHash<quint64, QString> m_subjects;
};

namespace {

const QString Me = u"anna"_s;

} // namespace

QString TestNoteSearch::insert(const QString& stamp, const QString& sender, const QString& subject,
                               const QString& text, bool isPrivate) const
{
    const auto quoted = [](QString value) { return u'\'' + value.replace(u'\'', u"''"_s) + u'\''; };
    return uR"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat") VALUES (%1, %2, %3, %4, %5);)"_s
        .arg(quoted(stamp), quoted(sender), quoted(subject), quoted(text),
             isPrivate ? u"TRUE"_s : u"FALSE"_s);
}

void TestNoteSearch::init()
{
    m_db = std::make_unique<TestDatabase>();
    if (TestDatabase::isPostgres())
        m_db->addMembers({Me, u"bert"_s});
    m_me = TestDatabase::isPostgres() ? m_db->openAs(Me) : m_db->open();
    m_parted = std::make_unique<PartedSearch>(m_me->location(), 2, 1);
    // Written by another program (the sqlite3 shell, psql): the index holds them too.
    const struct
    {
        const char* sender;
        const char* subject;
        const char* text;
        bool isPrivate;
    } notes[] = {
        {"anna", "Einkaufsliste", "Käse, Brot und Milch", false},
        {"bert", "Straße", "Die Hauptstraße ist gesperrt", false},
        {"bert", "Café", "Crème brûlée im Café", false},
        {"bert", "Besprechung", "Raum 3, 10 Uhr, mit Carla", false},
        {"bert", "Berts Geheimnis", "Tagebuch von Bert", true},
        {"anna", "Mein Geheimnis", "Tagebuch von Anna", true},
        {"carla", "50% Rabatt", "Code a_b gilt bis Freitag, Zimmer 3x4, e-mail@host.de, ΑΒΓδεζ",
         false},
        {"carla", "Zitat", "Er sagte \"Hallo Welt\" laut 🙂x", false},
    };
    QString sql;
    int second = 0;
    for (const auto& note : notes) {
        const QString stamp = u"2026-12-14 09:00:%1"_s.arg(++second, 2, 10, QChar(u'0'));
        sql += insert(stamp, QString::fromUtf8(note.sender), QString::fromUtf8(note.subject),
                      QString::fromUtf8(note.text), note.isPrivate);
        m_subjects.insert(NoteKey::of(TopicRows::secondsOf(QVariant(stamp)),
                                      QString::fromUtf8(note.sender),
                                      QString::fromUtf8(note.subject)),
                          QString::fromUtf8(note.subject));
    }
    if (!TestDatabase::isPostgres())
        SearchIndex::create(*m_db->open());
    m_db->runForeignSql(sql);
}

void TestNoteSearch::cleanup()
{
    m_parted.reset();
    m_me.reset();
    m_db.reset();
    m_subjects.clear();
}

QStringList TestNoteSearch::found(const QString& typed, bool scan) const
{
    const SearchTerms terms = SearchTerms::parse(typed);
    const auto subjectsOf = [this](const std::vector<quint64>& keys) {
        QStringList subjects;
        for (const quint64 key : keys)
            subjects << m_subjects.value(key, u"?"_s);
        subjects.sort();
        return subjects;
    };
    if (scan)
        return subjectsOf(NoteSearch::scan(*m_me, terms, Me));
    const QStringList subjects = subjectsOf(NoteSearch::find(*m_me, terms, Me));
    [&] { QCOMPARE(subjectsOf(m_parted->find(*m_me, terms, Me)), subjects); }();
    return subjects;
}

template <typename Check>
void TestNoteSearch::queuedAndTakenIn(const Check& check) const
{
    check();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(IndexBacklog::size(*m_me) > 0);
    IndexBacklog::catchUp(*m_me);
    QCOMPARE(IndexBacklog::size(*m_me), 0);
    check();
}

void TestNoteSearch::termsAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("words, folded")
        << u"  Käse   STRASSE "_s << QStringList{u"kase"_s, u"strasse"_s};
    QTest::newRow("a phrase") << u"\"Hallo  Welt\" laut"_s
                              << QStringList{u"hallo welt"_s, u"laut"_s};
    QTest::newRow("a quote left open")
        << u"laut \"Hallo Welt"_s << QStringList{u"laut"_s, u"hallo welt"_s};
    QTest::newRow("signs stay") << u"50% a_b 'x'"_s << QStringList{u"50%"_s, u"a_b"_s, u"'x'"_s};
    QTest::newRow("twice is once") << u"brot Brot"_s << QStringList{u"brot"_s};
    QTest::newRow("nothing") << u" \" \" "_s << QStringList{};
    QTest::newRow("control signs part words") << u"a\x1f"
                                                 u"b\tc"_s
                                              << QStringList{u"a"_s, u"b"_s, u"c"_s};
}

void TestNoteSearch::termsAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, terms);
    QCOMPARE(SearchTerms::parse(typed).terms(), terms);
}

void TestNoteSearch::whatMatches_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("subjects");
    const auto row = [](const char* name, const QString& typed, const QStringList& subjects) {
        QTest::newRow(name) << typed << subjects;
    };
    row("umlaut left out", u"kase"_s, {u"Einkaufsliste"_s});
    row("upper case umlaut", u"KÄSE"_s, {u"Einkaufsliste"_s});
    row("ss for ß", u"strasse"_s, {u"Straße"_s});
    row("ß for ß", u"Straße"_s, {u"Straße"_s});
    row("accent left out", u"creme"_s, {u"Café"_s});
    row("accent typed", u"Crème"_s, {u"Café"_s});
    row("part inside a word", u"kaufs"_s, {u"Einkaufsliste"_s});
    row("beginning of a word", u"Einkauf"_s, {u"Einkaufsliste"_s});
    row("every word must occur", u"brot milch"_s, {u"Einkaufsliste"_s});
    row("one word missing", u"brot kaffee"_s, {});
    row("the sender", u"carla"_s, {u"50% Rabatt"_s, u"Besprechung"_s, u"Zitat"_s});
    row("a phrase", u"\"hallo welt\""_s, {u"Zitat"_s});
    row("a phrase the other way round", u"\"welt hallo\""_s, {});
    row("no term across fields", u"\"liste käse\""_s, {});
    row("own private notes, not others'", u"tagebuch"_s, {u"Mein Geheimnis"_s});
    row("percent sign", u"50%"_s, {u"50% Rabatt"_s});
    row("underscore", u"a_b"_s, {u"50% Rabatt"_s});
    row("underscore alone", u"_"_s, {u"50% Rabatt"_s});
    row("digits and letters", u"3x4"_s, {u"50% Rabatt"_s});
    row("a word between signs", u"mail"_s, {u"50% Rabatt"_s});
    row("signs inside", u"host.de"_s, {u"50% Rabatt"_s});
    row("letters beyond ASCII, other case", u"ΔΕΖ"_s, {u"50% Rabatt"_s});
    row("two letters", u"ab"_s, {u"50% Rabatt"_s});
    row("two letters and a word", u"ge gesperrt"_s, {u"Straße"_s});
    row("quotes of SQL", u"'; DROP TABLE notiz; --"_s, {});
    row("FTS syntax", u"kase* OR NEAR(brot) ^x"_s, {});
    row("200 letters", QString(200, u'x'), {});
    // Two characters, three UTF-16 units: no trigram of their own.
    row("a sign beyond 16 bits", u"🙂x"_s, {u"Zitat"_s});
}

// By the index and by reading every note alike.
void TestNoteSearch::whatMatches()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, subjects);
    QVERIFY(SearchIndex::exists(*m_me));
    queuedAndTakenIn([&] { QCOMPARE(found(typed), subjects); });
    // Reading every note folds only German letters on SQLite.
    if (TestDatabase::isPostgres() ||
        !QLatin1String(QTest::currentDataTag()).startsWith(QLatin1String("accent")))
        QCOMPARE(found(typed, true), subjects);
    QCOMPARE(TestDatabase::count(*m_me, u"notiz"_s), TestDatabase::isPostgres() ? 7 : 8);
    // By trigrams alike: on SQLite as while the word table lacks rows, on the server as a
    // term that many words hold.
    if (TestDatabase::isPostgres()) {
        const SearchTerms terms = SearchTerms::parse(typed);
        for (QString term : terms.terms())
            m_db->runForeignSql(u"INSERT INTO public.zettlix_vocabulary "
                                "SELECT '%1' || g FROM generate_series(0, 256) g"_s.arg(
                                    term.replace(u'\'', u"''"_s)));
    } else {
        forgetWords();
    }
    QCOMPARE(found(typed), subjects);
}

// As an index made by a Zettlix that knew no words.
void TestNoteSearch::forgetWords() const
{
    m_db->runForeignSql(uR"(DROP TABLE zettlix_search_words; DROP TABLE zettlix_search_vocabulary;
        DROP TABLE zettlix_search_vocabulary_grams; DROP INDEX zettlix_search_keys_unworded;
        ALTER TABLE zettlix_search_keys DROP COLUMN "Worte";)"_s);
    QVERIFY(!WordIndex::exists(*m_me));
}

// An older Zettlix's index gets the word table, whose rows come in as a backlog; until
// they are in, and after, a search finds the same.
void TestNoteSearch::anOlderIndexGetsItsWords()
{
    if (TestDatabase::isPostgres())
        QSKIP("SQLite's word table");
    IndexBacklog::catchUp(*m_me);
    forgetWords();
    QCOMPARE(IndexBacklog::size(*m_me), 0);
    QVERIFY(WordIndex::add(*m_me));
    QVERIFY(!WordIndex::add(*m_me));
    QCOMPARE(WordIndex::unworded(*m_me), 8);
    QCOMPARE(IndexBacklog::size(*m_me), 8);
    QVERIFY(!WordIndex::match(*m_me, {u"kase"_s}));
    queuedAndTakenIn([this] {
        QCOMPARE(found(u"kase"_s), QStringList{u"Einkaufsliste"_s});
        QCOMPARE(found(u"gesperrt"_s), QStringList{u"Straße"_s});
    });
    QCOMPARE(WordIndex::unworded(*m_me), 0);
    QVERIFY(WordIndex::match(*m_me, {u"kase"_s}));
    // An older Zettlix takes a changed note in without its words: the word table lacks it,
    // and the search goes by trigrams until it has it.
    m_db->runForeignSql(uR"(UPDATE notiz SET "Notiz" = 'Ziegenkäse' WHERE "Betref" = 'Straße';
        DELETE FROM zettlix_search_queue;
        UPDATE zettlix_search_keys SET id = id + 100 WHERE "Betref" = 'Straße';
        INSERT INTO zettlix_search (rowid, text) SELECT id, 'strasse' || char(10) || 'bert' ||
            char(10) || 'ziegenkase' FROM zettlix_search_keys WHERE "Betref" = 'Straße';
        UPDATE zettlix_search_keys SET "Worte" = 0 WHERE "Betref" = 'Straße';)"_s);
    queuedAndTakenIn([this] {
        QCOMPARE(found(u"kase"_s), (QStringList{u"Einkaufsliste"_s, u"Straße"_s}));
        QCOMPARE(found(u"gesperrt"_s), QStringList{});
    });
}

// A word longer than an index entry takes (a text without spaces, an encoded file) is
// written, and a term anywhere inside it finds its note.
void TestNoteSearch::aLongWordIsFoundAnywhere()
{
    QString word;
    for (int i = 1; i <= 1200; ++i)
        word += u"w%1"_s.arg(i, 4, 10, QChar(u'0'));
    const QString stamp = u"2026-12-15 12:00:00"_s;
    m_subjects.insert(NoteKey::of(TopicRows::secondsOf(QVariant(stamp)), u"bert"_s, u"Lang"_s),
                      u"Lang"_s);
    m_db->runForeignSql(insert(stamp, u"bert"_s, u"Lang"_s, word, false));
    queuedAndTakenIn([&] {
        for (const QString& term : {u"w0001w0002"_s, u"w0600w0601"_s, u"w1200"_s,
                                    word.mid(1190, 200), word.mid(3999, 200)})
            QCOMPARE(found(term), QStringList{u"Lang"_s});
        QCOMPARE(found(u"w1201"_s), QStringList{});
    });
}

// A term in many words finds the notes of every one of them: on SQLite by trigrams, where
// they are more than a question of words takes.
void TestNoteSearch::aTermInManyWords()
{
    QString sql;
    for (int i = 0; i <= WordIndex::MostWords + 1; ++i) {
        const QString stamp = u"2026-12-15 10:%1:%2"_s.arg(i / 60, 2, 10, QChar(u'0'))
                                  .arg(i % 60, 2, 10, QChar(u'0'));
        const QString subject = u"Haus %1"_s.arg(i);
        sql += insert(stamp, u"bert"_s, subject, u"Gartenhaus%1 am See"_s.arg(i), false);
        m_subjects.insert(NoteKey::of(TopicRows::secondsOf(QVariant(stamp)), u"bert"_s, subject),
                          subject);
    }
    m_db->runForeignSql(sql);
    queuedAndTakenIn([this] {
        QCOMPARE(found(u"gartenhaus"_s).size(), WordIndex::MostWords + 2);
        QCOMPARE(found(u"gartenhaus6"_s).size(), 7);
        QCOMPARE(found(u"gartenhaus6 see"_s).size(), 7);
    });
    // The server asks the shortest words first, and all of them where those find fewer
    // than the most: never a note twice, never fewer than there are.
    for (const int most : {10, 20, 100}) {
        const std::vector<quint64> keys =
            NoteSearch::find(*m_me, SearchTerms::parse(u"gartenhaus"_s), Me, most);
        QCOMPARE(keys.size(), std::size_t(std::min(most, WordIndex::MostWords + 2)));
        QCOMPARE(std::set<quint64>(keys.begin(), keys.end()).size(), keys.size());
    }
}

// The server finds its caller's own private notes by an index of their own: every case
// of the table, with every note the caller's private one (but Bert's), is found as reading
// every note finds it.
void TestNoteSearch::ownPrivateNotesMatchAlike()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server's index of private notes");
    QFETCH(QString, typed);
    QFETCH(QStringList, subjects);
    // A note keeps its sender: each is written anew a day later.
    m_db->runForeignSql(uR"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
                            SELECT "Zeitmarke" + INTERVAL '1 day', 'anna', "Betref", "Notiz", TRUE
                            FROM notiz WHERE "Absender" <> 'bert' OR NOT "Privat";
                            DELETE FROM notiz WHERE "Zeitmarke" < '2026-12-15'
                            AND ("Absender" <> 'bert' OR NOT "Privat");)"_s);
    m_subjects.clear();
    QSqlQuery notes = m_me->prepare(uR"(SELECT "Zeitmarke", "Absender", "Betref" FROM notiz)"_s);
    m_me->exec(notes);
    while (notes.next())
        m_subjects.insert(NoteKey::of(TopicRows::secondsOf(notes.value(0)),
                                      notes.value(1).toString(), notes.value(2).toString()),
                          notes.value(2).toString());
    QCOMPARE(m_subjects.size(), 7);
    const QStringList found = this->found(typed);
    QCOMPARE(found, this->found(typed, true));
    QCOMPARE(found.isEmpty(), subjects.isEmpty());
}

// Notes that any program writes, changes or deletes after the index was made.
void TestNoteSearch::theIndexFollowsEveryWriter()
{
    for (const char* subject : {"Neu", "Umbenannt"})
        m_subjects.insert(NoteKey::of(TopicRows::secondsOf(QVariant(u"2026-12-15 10:00:00"_s)),
                                      u"bert"_s, QString::fromUtf8(subject)),
                          QString::fromUtf8(subject));
    m_db->runForeignSql(
        insert(u"2026-12-15 10:00:00"_s, u"bert"_s, u"Neu"_s, u"Rhabarberkuchen"_s, false) +
        uR"(UPDATE notiz SET "Notiz" = 'Apfelkuchen' WHERE "Betref" = 'Einkaufsliste';
            DELETE FROM notiz WHERE "Betref" = 'Straße';)"_s);
    queuedAndTakenIn([this] {
        QCOMPARE(found(u"rhabarber"_s), QStringList{u"Neu"_s});
        QCOMPARE(found(u"kuchen"_s), (QStringList{u"Einkaufsliste"_s, u"Neu"_s}));
        QCOMPARE(found(u"kase"_s), QStringList{});
        QCOMPARE(found(u"gesperrt"_s), QStringList{});
    });
    m_db->runForeignSql(uR"(UPDATE notiz SET "Betref" = 'Umbenannt' WHERE "Betref" = 'Neu')"_s);
    queuedAndTakenIn([this] { QCOMPARE(found(u"rhabarber"_s), QStringList{u"Umbenannt"_s}); });
    // Made private, and public, by another program; on the server by their author.
    const QStringList flips{
        uR"(UPDATE notiz SET "Privat" = TRUE WHERE "Betref" = 'Café')"_s,
        uR"(UPDATE notiz SET "Privat" = FALSE WHERE "Betref" = 'Berts Geheimnis')"_s};
    if (TestDatabase::isPostgres()) {
        const auto bert = m_db->openAs(u"bert"_s);
        for (const QString& flip : flips)
            bert->execSql(flip);
    } else {
        m_db->runForeignSql(flips.join(u';'));
    }
    queuedAndTakenIn([this] {
        QCOMPARE(found(u"creme"_s), QStringList{});
        QCOMPARE(found(u"tagebuch"_s), (QStringList{u"Berts Geheimnis"_s, u"Mein Geheimnis"_s}));
    });
    if (TestDatabase::isPostgres())
        return;
    // INSERT OR REPLACE takes the old row away without a trigger; the numbers of the
    // index's rows that follow stay free, and writing goes on.
    m_subjects.insert(
        NoteKey::of(TopicRows::secondsOf(QVariant(u"2026-12-16 10:00:00"_s)), u"bert"_s, u"Neu"_s),
        u"Neu"_s);
    m_db->runForeignSql(
        uR"(INSERT OR REPLACE INTO notiz VALUES ('2026-12-14 09:00:01', 'anna', 'Einkaufsliste', 'Quittengelee', FALSE);
            DELETE FROM notiz WHERE "Betref" <> 'Einkaufsliste';)"_s +
        insert(u"2026-12-16 10:00:00"_s, u"bert"_s, u"Neu"_s, u"Rhabarberkompott"_s, false) +
        uR"(UPDATE notiz SET "Notiz" = 'Quittenmus' WHERE "Betref" = 'Einkaufsliste';)"_s);
    queuedAndTakenIn([this] {
        QCOMPARE(found(u"quitten"_s), QStringList{u"Einkaufsliste"_s});
        QCOMPARE(found(u"kompott"_s), QStringList{u"Neu"_s});
        QCOMPARE(found(u"tagebuch"_s), QStringList{});
    });
}

// On the server, taking notes in waits for no writer, nor a writer for it; a note changed
// and not yet committed is found as it was. Two members who take in the same note at once
// (queued twice) take it in once.
void TestNoteSearch::takingInWaitsForNobody()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server's queue; on SQLite one writes at a time");
    const QString waitNoMore = u"SET lock_timeout = '5s'"_s;
    m_me->execSql(waitNoMore);
    IndexBacklog::catchUp(*m_me);
    const auto bert = m_db->openAs(u"bert"_s);
    bert->execSql(waitNoMore);
    const auto change = [&](const QString& text) {
        bert->execSql(uR"(UPDATE notiz SET "Notiz" = '%1' WHERE "Betref" = 'Straße')"_s.arg(text));
    };
    change(u"Zwetschgen"_s);
    {
        // Queued and being changed again: taken in as committed, without waiting.
        Session::Transaction open(*bert);
        change(u"Pflaumen"_s);
        QCOMPARE(IndexBacklog::catchUp(*m_me), 1);
        QCOMPARE(found(u"zwetschgen"_s), QStringList{u"Straße"_s});
        QCOMPARE(found(u"pflaumen"_s), QStringList{});
        open.commit();
    }
    {
        // Being taken in and changed again.
        Session::Transaction takingIn(*m_me);
        QCOMPARE(sql::singleValue(*m_me, u"SELECT public.zettlix_search_catch_up(10)"_s), 1);
        change(u"Birnen"_s);
        takingIn.commit();
    }
    queuedAndTakenIn([this] {
        QCOMPARE(found(u"birnen"_s), QStringList{u"Straße"_s});
        QCOMPARE(found(u"pflaumen"_s), QStringList{});
    });

    // Two who meet the same note: the second leaves it queued, and takes what else there
    // is. Here the note is deleted while the first takes it in: it is gone from the
    // search once the first is done, whatever the order.
    change(u"Mirabellen"_s);
    // The second writes its dates otherwise: the note is still the same one.
    const auto other = m_db->openAs(Me);
    other->execSql(waitNoMore);
    other->execSql(u"SET DateStyle = 'German'"_s);
    {
        Session::Transaction first(*m_me);
        QCOMPARE(sql::singleValue(*m_me, u"SELECT public.zettlix_search_catch_up(10)"_s), 1);
        // More rows of the note the first holds than the second asks for at a time.
        for (int i = 0; i < 25; ++i)
            change(u"Mirabellen %1"_s.arg(i));
        m_db->runForeignSql(uR"(DELETE FROM notiz WHERE "Betref" = 'Straße')"_s);
        bert->execSql(uR"(UPDATE notiz SET "Notiz" = 'Quitten' WHERE "Betref" = 'Café')"_s);
        QCOMPARE(sql::singleValue(*other, u"SELECT public.zettlix_search_catch_up(20)"_s), 1);
        // The row the first takes, and the ones the second left.
        QCOMPARE(IndexBacklog::size(*other), 27);
        first.commit();
    }
    queuedAndTakenIn([this] {
        QCOMPARE(found(u"mirabellen"_s), QStringList{});
        QCOMPARE(found(u"quitten"_s), QStringList{u"Café"_s});
    });
    const auto admin = m_db->open();
    QCOMPARE(sql::singleValue(*admin, u"SELECT count(*) FROM public.zettlix_search_notes "
                                      "WHERE folded LIKE '%mirabellen%'"_s),
             0);
    // A snapshot older than the note's lock would read it as before.
    TestDatabase::rawSql(*other, u"START TRANSACTION ISOLATION LEVEL REPEATABLE READ"_s);
    QCOMPARE(TestDatabase::rawSql(*other, u"SELECT public.zettlix_search_catch_up(10)"_s), -1);
    TestDatabase::rawSql(*other, u"ROLLBACK"_s);
}

// Each call of the server's taking in reads a megabyte or two of text at most (always
// one note), so that one stays short however long the notes.
void TestNoteSearch::takingInLongNotesGoesInParts()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server's taking in");
    IndexBacklog::catchUp(*m_me);
    m_db->runForeignSql(
        uR"(INSERT INTO notiz SELECT TIMESTAMP '2026-12-16' + make_interval(secs => i), 'bert',
                'Lang ' || i, repeat('Sehr langer Text ', 36000) || i, FALSE
            FROM generate_series(1, 3) i)"_s);
    QCOMPARE(sql::singleValue(*m_me, u"SELECT public.zettlix_search_catch_up(100)"_s), 2);
    QCOMPARE(sql::singleValue(*m_me, u"SELECT public.zettlix_search_catch_up(100)"_s), 1);
    QCOMPARE(NoteSearch::find(*m_me, SearchTerms::parse(u"langer text"_s), Me).size(),
             std::size_t(3));
}

// A server that reads backslashes in literals the old way, or that an older
// zettlix-pg-setup laid without the search: a search still answers.
void TestNoteSearch::olderAndOddServersStillSearch()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server's settings");
    m_me->execSql(u"SET standard_conforming_strings = off"_s);
    QCOMPARE(found(u"a_b"_s), QStringList{u"50% Rabatt"_s});
    QCOMPARE(found(u"kase"_s), QStringList{u"Einkaufsliste"_s});
    m_db->runForeignSql(uR"(DROP FUNCTION public.zettlix_search(text, integer);
        DROP TRIGGER notiz_search_queue ON notiz;
        DROP FUNCTION public.zettlix_search_catch_up(integer);
        DROP FUNCTION public.zettlix_search_text(text, text, text);)"_s);
    QVERIFY(!SearchIndex::exists(*m_me));
    QCOMPARE(found(u"kase"_s), QStringList{u"Einkaufsliste"_s});
    QCOMPARE(found(u"50%"_s), QStringList{u"50% Rabatt"_s});
}

// A term in nearly every note costs no more than one in a few: the search stops.
void TestNoteSearch::aSearchStopsAtMost()
{
    // "anna": a public note and an own private one, which the server looks for after the
    // public ones, up to what is left of the most.
    const struct
    {
        const char* typed;
        int most;
        std::size_t found;
    } cases[] = {{"carla", 2, 2}, {"anna", 1, 1}, {"anna", 2, 2}, {"anna", 3, 2}};
    for (const auto& c : cases) {
        const SearchTerms terms = SearchTerms::parse(QString::fromUtf8(c.typed));
        for (const std::vector<quint64>& keys : {NoteSearch::find(*m_me, terms, Me, c.most),
                                                 NoteSearch::scan(*m_me, terms, Me, c.most),
                                                 m_parted->find(*m_me, terms, Me, c.most)}) {
            QCOMPARE(keys.size(), c.found);
            QCOMPARE(std::set<quint64>(keys.begin(), keys.end()).size(), c.found);
        }
    }
}

// The server folds stored texts as the program folds what is typed.
void TestNoteSearch::theServerFoldsAsTheProgram()
{
    QString text;
    for (const QString& pair : TextFold::table())
        text += pair.left(1) + u' ';
    text += u"ÄÖÜ äöü ß ẞ Ñandú Œuvre Ångström ÉCOLE Crème brûlée"_s;
    QString stored;
    if (TestDatabase::isPostgres()) {
        QSqlQuery query = m_me->prepare(u"SELECT public.zettlix_fold(?)"_s);
        query.addBindValue(text);
        m_me->exec(query);
        QVERIFY(query.next());
        stored = query.value(0).toString();
    } else {
        // As the index holds a note that another program wrote.
        m_db->runForeignSql(insert(u"2026-12-15 11:00:00"_s, u"Bert"_s, u"Faltung"_s, text, false));
        IndexBacklog::catchUp(*m_me);
        QSqlQuery query = m_me->prepare(
            uR"(SELECT s.text FROM zettlix_search s JOIN zettlix_search_keys k ON k.id = s.rowid
                WHERE k."Betref" = 'Faltung')"_s);
        m_me->exec(query);
        QVERIFY(query.next());
        stored = query.value(0).toString();
        text = u"Faltung\nBert\n"_s + text;
    }
    QCOMPARE(stored, TextFold::fold(text));
}

// As a member with psql: the search function gives no other member's private note, by any
// term; its index and statistics hold none.
void TestNoteSearch::othersPrivateNotesStayHidden()
{
    if (!TestDatabase::isPostgres())
        QSKIP("the server's rule; an SQLite file is its reader's whole");
    QCOMPARE(found(u"geheimnis"_s), QStringList{u"Mein Geheimnis"_s});
    IndexBacklog::catchUp(*m_me);
    QCOMPARE(found(u"geheimnis"_s), QStringList{u"Mein Geheimnis"_s});
    const auto asMember = [this](const QString& sql) {
        QSqlQuery query(m_me->database());
        QStringList rows;
        if (!query.exec(sql))
            return QStringList{query.lastError().text()};
        while (query.next())
            rows << query.value(0).toString();
        rows.sort();
        return rows;
    };
    QCOMPARE(asMember(uR"(SELECT "Betref" FROM public.zettlix_search('bert'))"_s),
             (QStringList{u"Besprechung"_s, u"Café"_s, u"Straße"_s}));
    QCOMPARE(
        asMember(
            uR"(SELECT "Betref" FROM public.zettlix_search('tagebuch' || chr(31) || 'bert'))"_s),
        QStringList{});
    m_db->runForeignSql(u"ANALYZE notiz; ANALYZE zettlix_search_notes"_s);
    const QStringList stats = asMember(
        u"SELECT coalesce(most_common_vals::text, '') || coalesce(histogram_bounds::text, '') "
        "FROM pg_stats WHERE schemaname = 'public'"_s);
    // What a member may read of the statistics (of the public notes' index at most).
    for (const QString& secret : {u"tagebuch von bert"_s, u"berts geheimnis"_s})
        QVERIFY2(!stats.join(u' ').contains(secret, Qt::CaseInsensitive),
                 qPrintable(stats.join(u' ')));
    // The index of the private notes' trigrams keeps none.
    QCOMPARE(sql::singleValue(*m_db->open(),
                              u"SELECT count(*) FROM pg_statistic "
                              "WHERE starelid = 'public.zettlix_search_private'::regclass"_s),
             0);
    // The words of public notes alone are listed for the search to find words by, and a
    // member reads none of them.
    QCOMPARE(sql::singleValue(*m_db->open(), u"SELECT count(*) FROM public.zettlix_vocabulary "
                                             "WHERE word IN ('tagebuch', 'geheimnis', 'berts')"_s),
             0);
    QVERIFY(sql::singleValue(*m_db->open(), u"SELECT count(*) FROM public.zettlix_vocabulary "
                                            "WHERE word = 'gesperrt'"_s) > 0);
    // Nor of the notes' folded texts, nor of what is queued.
    for (const QString& table :
         {u"zettlix_vocabulary"_s, u"zettlix_search_notes"_s, u"zettlix_search_queue"_s})
        QVERIFY(asMember(u"SELECT 1 FROM public.%1"_s.arg(table))
                    .join(u' ')
                    .contains(u"permission denied"_s));
    // Nothing to write into.
    QCOMPARE(TestDatabase::rawSql(*m_me, u"DROP INDEX public.zettlix_search_public"_s), -1);
    QCOMPARE(TestDatabase::rawSql(*m_me, u"DROP INDEX public.zettlix_search_private"_s), -1);
    QCOMPARE(TestDatabase::rawSql(*m_me, u"INSERT INTO public.zettlix_search_queue "
                                         "SELECT * FROM public.zettlix_search_queue"_s),
             -1);

    // Another's private notes are taken in by their author alone: nothing of them counts
    // in a member's backlog or taking in.
    QCOMPARE(IndexBacklog::size(*m_me), 0);
    const auto bert = m_db->openAs(u"bert"_s);
    bert->execSql(
        uR"(UPDATE notiz SET "Notiz" = 'Tagebuch, neu' WHERE "Betref" = 'Berts Geheimnis')"_s);
    QCOMPARE(IndexBacklog::size(*m_me), 0);
    QCOMPARE(IndexBacklog::catchUp(*m_me), 0);
    QCOMPARE(IndexBacklog::size(*bert), 2);
    // Made public, it is anybody's to take in, with what was queued while it was
    // private; only what the member may count is counted.
    bert->execSql(uR"(UPDATE notiz SET "Privat" = FALSE WHERE "Betref" = 'Berts Geheimnis')"_s);
    QCOMPARE(IndexBacklog::size(*m_me), 1);
    QCOMPARE(IndexBacklog::catchUp(*m_me), 1);
    QCOMPARE(IndexBacklog::size(*bert), 0);
    // The words of a note made private stay listed; no answer of the search shows them,
    // not even an error's.
    bert->execSql(uR"(UPDATE notiz SET "Privat" = TRUE WHERE "Betref" = 'Straße')"_s);
    IndexBacklog::catchUp(*bert);
    QCOMPARE(found(u"gesperrt"_s), QStringList{});
    for (const int most : {-1, 0})
        QCOMPARE(
            asMember(u"SELECT \"Betref\" FROM public.zettlix_search('gesperrt', %1)"_s.arg(most)),
            QStringList{});
}

void TestNoteSearch::buildingTellsProgressAndMayStop()
{
    // On the server, the notes are there already, queued, as after an import.
    const bool onServer = TestDatabase::isPostgres();
    const qint64 batch = onServer ? IndexBacklog::ServerBatch : IndexBacklog::Batch;
    TestDatabase db;
    if (onServer)
        db.addMembers({Me});
    auto session = onServer ? db.openAs(Me) : db.open();
    db.runForeignSql(
        uR"(WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < %1)
        INSERT INTO notiz SELECT '2026-12-14 09:00:00', 'bert', 'Note ' || i, 'Text ' || i, FALSE FROM c)"_s
            .arg(batch * 2 + 9));
    QList<qint64> told;
    qint64 totalTold = 0;
    const auto tellAndStop = [&](qint64 done, qint64 total) {
        told << done;
        totalTold = total;
        return told.size() < 2;
    };
    if (onServer)
        IndexBacklog::catchUp(*session, tellAndStop);
    else
        QVERIFY(SearchIndex::create(*session, tellAndStop));
    QCOMPARE(totalTold, batch * 2 + 10);
    // What was done stays; the rest waits in the queue, and a search reads it meanwhile.
    QCOMPARE(IndexBacklog::size(*session), batch + 10);
    const auto foundOnce = [&] {
        const QString last = u"\"text %1\""_s.arg(batch * 2 + 9);
        return NoteSearch::find(*session, SearchTerms::parse(last), u"x"_s).size();
    };
    QCOMPARE(foundOnce(), std::size_t(1));
    told.clear();
    QCOMPARE(IndexBacklog::catchUp(*session,
                                   [&](qint64 done, qint64) {
                                       told << done;
                                       return true;
                                   }),
             batch + 10);
    QCOMPARE(told, (QList<qint64>{0, batch, batch + 10}));
    QCOMPARE(IndexBacklog::size(*session), 0);
    QCOMPARE(foundOnce(), std::size_t(1));
}

// An index that an older Zettlix made took each note in as it was written; it is still
// searched where the user may only read, and queues once a Zettlix that may write opens
// the search.
void TestNoteSearch::anOlderIndexComesToQueue()
{
    if (TestDatabase::isPostgres())
        QSKIP("zettlix-pg-setup lays the server's index");
    IndexBacklog::catchUp(*m_me);
    m_db->runForeignSql(uR"(DROP TABLE zettlix_search_queue;
        DROP TRIGGER notiz_search_insert;
        CREATE TRIGGER notiz_search_insert AFTER INSERT ON notiz BEGIN SELECT 1; END;)"_s);
    QVERIFY(SearchIndex::exists(*m_me));
    QVERIFY(!SearchIndex::queues(*m_me));
    QCOMPARE(IndexBacklog::size(*m_me), 0);
    QCOMPARE(found(u"kase"_s), QStringList{u"Einkaufsliste"_s});
    QVERIFY(SearchIndex::makeQueue(*m_me));
    QVERIFY(!SearchIndex::makeQueue(*m_me));
    m_subjects.insert(
        NoteKey::of(TopicRows::secondsOf(QVariant(u"2026-12-15 10:00:00"_s)), u"bert"_s, u"Neu"_s),
        u"Neu"_s);
    m_db->runForeignSql(
        insert(u"2026-12-15 10:00:00"_s, u"bert"_s, u"Neu"_s, u"Schafskäse"_s, false));
    queuedAndTakenIn([this] {
        QCOMPARE(found(u"kase"_s), (QStringList{u"Einkaufsliste"_s, u"Neu"_s}));
    });
}

QTEST_MAIN(TestNoteSearch)
#include "tst_notesearch.moc"
