/*
 * Feeds pairs of texts to WordDiff::between and checks the parts it returns in two ways. Each row
 * of the data function names both texts and the expected parts, written as one line by shown().
 * The test compares that line, then joins the parts again to get both inputs back, so a row whose
 * expected line drops some of the text cannot pass.
 */
#include "WordDiff.h"

#include <QTest>

using namespace zettlix;
using namespace Qt::StringLiterals;

// The difference of two texts, word by word.
class TestWordDiff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void marksWhatChanged_data();
    void marksWhatChanged();
};

namespace {

// The parts as "=same", "+added", "-removed", joined by "|".
QString shown(const std::vector<WordDiff::Part>& parts)
{
    QStringList out;
    for (const WordDiff::Part& part : parts)
        out << (part.kind == WordDiff::Part::Kind::Same    ? u"="_s
                : part.kind == WordDiff::Part::Kind::Added ? u"+"_s
                                                           : u"-"_s) +
                   part.text;
    return out.join(u'|');
}

} // namespace

void TestWordDiff::marksWhatChanged_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("expected");
    QTest::newRow("same") << u"Raum 3"_s << u"Raum 3"_s << u"=Raum 3"_s;
    QTest::newRow("a word replaced")
        << u"Raum 3, 10 Uhr"_s << u"Raum 4, 10 Uhr"_s << u"=Raum |-3|+4|=, 10 Uhr"_s;
    QTest::newRow("words added") << u"Brot"_s << u"Brot und Käse"_s << u"=Brot|+ und Käse"_s;
    QTest::newRow("removed at the start")
        << u"Nicht vergessen: Brot"_s << u"Brot"_s << u"-Nicht vergessen: |=Brot"_s;
    QTest::newRow("from nothing") << QString() << u"neu"_s << u"+neu"_s;
    QTest::newRow("to nothing") << u"alt"_s << QString() << u"-alt"_s;
    // Expects no parts at all: a single empty part would already show as its sign.
    QTest::newRow("both empty") << QString() << QString() << QString();
    QTest::newRow("a word, not its letters") << u"Käse"_s << u"Kasse"_s << u"-Käse|+Kasse"_s;
    // The line break counts apart from the words, so the one after drei is added while drei itself
    // stays.
    QTest::newRow("lines") << u"eins\nzwei\ndrei"_s << u"eins\ndrei\nvier"_s
                           << u"=eins\n|-zwei\n|=drei|+\nvier"_s;
    // Both signs begin with the same surrogate, D83D; a comparison by single QChar would keep that
    // half and split the pair.
    QTest::newRow("signs beyond 16 bits") << u"ok 😀"_s << u"ok 😃"_s << u"=ok |-😀|+😃"_s;
}

void TestWordDiff::marksWhatChanged()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, expected);
    const auto parts = WordDiff::between(before, after);
    QCOMPARE(shown(parts), expected);
    // The parts give both texts back whole.
    QString was;
    QString is;
    for (const WordDiff::Part& part : parts) {
        if (part.kind != WordDiff::Part::Kind::Added)
            was += part.text;
        if (part.kind != WordDiff::Part::Kind::Removed)
            is += part.text;
    }
    QCOMPARE(was, before);
    QCOMPARE(is, after);
}

QTEST_APPLESS_MAIN(TestWordDiff)
#include "tst_worddiff.moc"
