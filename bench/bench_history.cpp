// The notes' history on SQLite, each figure against a floor measured in the same run:
// - a save (a note's text changed, in a transaction of its own) with versions kept,
//   against the same save without them;
// - the database's growth per save, against the bytes of the text saved;
// - the history window of a note with 100 versions, from the command to the window
//   painted, against the window painted with the same texts and no difference to show;
// - the difference of two texts of 20,000 characters shown, against the same text shown
//   without it;
// - the difference of two texts of 100,000 characters worked out (on another thread in the
//   window), against the later text shown.
// Where ZETTLIX_BENCH_PG and ZETTLIX_BENCH_PG_NOVERSIONS name two databases of one server
// (bench/run-postgres.sh makes them, the second without the version trigger), it also
// measures a save there as a member, with versions against without.
// Usage: bench_history [notes]   (default: 100000)

#include "BenchSupport.h"
#include "Engine.h"
#include "NoteHistory.h"
#include "TVerlaufForm.h"
#include "UserName.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace zettlix;
using namespace zettlix::bench;

namespace {

const QDateTime Start(QDate(2020, 1, 1), QTime(8, 0));

// Words of a German note, some ten thousand different ones.
QString text(std::mt19937& random, int characters)
{
    static const QStringList words =
        QStringLiteral("Besprechung Termin Kunde Angebot Rechnung Lieferung "
                       "Straße Größe Käse Brötchen Müller Schmidt und oder mit "
                       "für Raum Uhr morgen heute bitte danke Liste Einkauf")
            .split(u' ');
    QString out;
    while (out.size() < characters) {
        out += words[qsizetype(random() % std::uint32_t(words.size()))];
        out +=
            random() % 7 == 0 ? QStringLiteral("%1 ").arg(random() % 10000) : QStringLiteral(" ");
    }
    return out.left(characters);
}

// One save as the program makes it: a transaction that names its writer.
void save(Session& session, int note, const QString& notiz, const QString& sender)
{
    Session::Transaction transaction(session);
    session.noteWrites({QStringLiteral("notiz")});
    QSqlQuery& update = session.prepareKept(
        QStringLiteral(R"(UPDATE notiz SET "Notiz" = ? WHERE "Zeitmarke" = ? AND "Absender" = ?)"));
    update.addBindValue(notiz);
    update.addBindValue(Engine::encodeDateTime(Start.addSecs(qint64(note) * 37)));
    update.addBindValue(sender);
    session.exec(update);
    transaction.commit();
}

qint64 fileBytes(Session& session)
{
    QSqlQuery query =
        session.prepare(QStringLiteral("SELECT (SELECT page_count FROM pragma_page_count) * "
                                       "(SELECT page_size FROM pragma_page_size)"));
    session.exec(query);
    return query.next() ? query.value(0).toLongLong() : 0;
}

// From the form made to its window painted.
double windowMs(const TVerlaufForm::Source& source)
{
    return medianMs(15, [&source] {
        TVerlaufForm form(QStringLiteral("Betreff"), source);
        form.show();
        form.repaint();
        QApplication::processEvents();
    });
}

} // namespace

// A server's database with as many notes of the member's, in batches: one transaction of
// them all would make every counter update wait on the ones before.
void fillOnServer(Session& session, int count)
{
    session.execSql(QStringLiteral("DELETE FROM notiz"));
    constexpr int Batch = 5000;
    for (int from = 0; from < count; from += Batch) {
        Session::Transaction transaction(session);
        QSqlQuery insert = session.prepare(QStringLiteral(
            R"(INSERT INTO notiz ("Zeitmarke", "Absender", "Betref", "Notiz", "Privat")
               SELECT timestamp '2020-01-01 08:00:00' + g * 37 * interval '1 second', session_user,
                      'Betreff ' || g, repeat('t', 1000), g % 5 = 0
               FROM generate_series(?::integer, ?::integer) g)"));
        insert.addBindValue(from);
        insert.addBindValue(std::min(count, from + Batch) - 1);
        session.exec(insert);
        transaction.commit();
    }
}

// A save on the server with versions kept, against one into a database without them.
void measureServer(int count)
{
    const auto with = benchPostgres();
    const auto without = benchPostgres("ZETTLIX_BENCH_PG_NOVERSIONS");
    if (!with || !without)
        return;
    Session keeping(*with);
    Session plain(*without);
    fillOnServer(keeping, count);
    fillOnServer(plain, count);
    const QString me = currentLoginName();
    std::mt19937 random(7);
    std::vector<QString> texts;
    for (int i = 0; i < 50; ++i)
        texts.push_back(text(random, 1000));
    int next = 0;
    const auto saveIn = [&](Session& session) {
        return [&] {
            save(session, int(random() % std::uint32_t(count)), texts[std::size_t(++next % 50)],
                 me);
        };
    };
    std::vector<double> withMs;
    std::vector<double> withoutMs;
    for (int round = 0; round < 4; ++round) {
        withMs.push_back(medianMs(150, saveIn(keeping)));
        withoutMs.push_back(medianMs(150, saveIn(plain)));
    }
    std::sort(withMs.begin(), withMs.end());
    std::sort(withoutMs.begin(), withoutMs.end());
    report("PostgreSQL: a save with versions kept", (withMs[1] + withMs[2]) / 2, "ms",
           (withoutMs[1] + withoutMs[2]) / 2, "1.5");
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    std::mt19937 random(42);
    const auto session = filledDatabase(dir.filePath(QStringLiteral("bench.db")), count, 1000);
    // Only the odd notes are anna's.
    const auto note = [&random, count] { return int(random() % std::uint32_t(count / 2)) * 2 + 1; };

    std::vector<QString> texts;
    for (int i = 0; i < 50; ++i)
        texts.push_back(text(random, 1000));
    int next = 0;
    const auto saveOne = [&] {
        save(*session, note(), texts[std::size_t(++next % 50)], QStringLiteral("anna"));
    };
    // With and without versions by turns, so that neither gains from the file's state.
    QSqlQuery trigger = session->prepare(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'notiz_UPDATE_versions'"));
    session->exec(trigger);
    const QString keeping = trigger.next() ? trigger.value(0).toString() : QString();
    std::vector<double> with;
    std::vector<double> without;
    for (int round = 0; round < 4; ++round) {
        with.push_back(medianMs(150, saveOne));
        session->execSql(QStringLiteral("DROP TRIGGER notiz_UPDATE_versions"));
        without.push_back(medianMs(150, saveOne));
        session->execSql(keeping);
    }
    std::sort(with.begin(), with.end());
    std::sort(without.begin(), without.end());

    // The growth of 10,000 saves; a cap of 100 versions a note has not begun to prune.
    const qint64 before = fileBytes(*session);
    for (int i = 0; i < 10000; ++i)
        saveOne();
    const double perSave = double(fileBytes(*session) - before) / 10000;
    report("a save with versions kept", (with[1] + with[2]) / 2, "ms",
           (without[1] + without[2]) / 2, "1.5");
    report("database growth per save", perSave, "bytes", 1000, "");

    // A note saved 100 times over, texts of 2,000 characters.
    session->execSql(QStringLiteral(R"(DELETE FROM zettlix_versions WHERE "Absender" = 'anna')"));
    QSqlQuery keep = session->prepare(QStringLiteral(
        R"(INSERT INTO zettlix_versions (at, kind, "Zeitmarke", "Absender", "Betref", "Notiz", "Privat", who)
           VALUES (?, 'changed', ?, 'anna', 'Betreff', ?, FALSE, 'anna'))"));
    std::vector<NoteVersion> plain;
    for (int i = 0; i < 100; ++i) {
        keep.addBindValue(
            QStringLiteral("2026-12-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')));
        keep.addBindValue(Engine::encodeDateTime(Start.addSecs(37)));
        const QString notiz = text(random, 2000);
        keep.addBindValue(notiz);
        session->exec(keep);
        NoteVersion version;
        version.id = i + 1;
        version.text = notiz;
        version.who = QStringLiteral("anna");
        plain.insert(plain.begin(), version);
    }
    const QString current = plain.front().text;
    TVerlaufForm::Source read;
    read.versions = [&session] {
        return NoteHistory::of(*session, QStringLiteral("anna"), Start.addSecs(37),
                               QStringLiteral("anna"), QStringLiteral("Betreff"));
    };
    read.current = [&current] { return current; };
    read.restore = [](const NoteVersion&, const QString&) {};
    // The floor: the same window with the versions in hand, each the current text.
    TVerlaufForm::Source given;
    given.versions = [&plain, &current] {
        auto same = plain;
        for (NoteVersion& version : same)
            version.text = current;
        return same;
    };
    given.current = read.current;
    given.restore = read.restore;
    if (read.versions().size() != 100)
        qFatal("the history holds %zu versions", read.versions().size());
    report("history window of 100 versions painted", windowMs(read), "ms", windowMs(given),
           "100 ms");

    // Two texts of 20,000 characters, a fifth of their words changed.
    const QString earlier = text(random, 20000);
    QStringList words = earlier.split(u' ');
    for (qsizetype i = 0; i < words.size(); i += 5)
        words[i] = QStringLiteral("geändert");
    const QString later = words.join(u' ');
    QTextBrowser browser;
    browser.resize(400, 300);
    browser.show();
    const double diff = medianMs(15, [&] {
        browser.setHtml(TVerlaufForm::differenceHtml(earlier, later));
        browser.repaint();
    });
    const double shown = medianMs(15, [&] {
        browser.setPlainText(later);
        browser.repaint();
    });
    report("difference of two texts of 20,000 characters shown", diff, "ms", shown, "100 ms");
    // Texts of 100,000 characters are compared off the window's thread: the time until the
    // difference is there to show, the window answering keys meanwhile.
    const QString longer = text(random, 100000);
    QStringList longWords = longer.split(u' ');
    for (qsizetype i = 0; i < longWords.size(); i += 5)
        longWords[i] = QStringLiteral("geändert");
    const QString longLater = longWords.join(u' ');
    const double longDiff =
        medianMs(5, [&] { (void)TVerlaufForm::differenceHtml(longer, longLater); });
    const double longShown = medianMs(5, [&] {
        browser.setPlainText(longLater);
        browser.repaint();
    });
    report("difference of two texts of 100,000 characters worked out, off the window", longDiff,
           "ms", longShown, "-");
    measureServer(count);
    return 0;
}
