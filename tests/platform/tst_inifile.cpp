/*
 * Checks how IniFile reads and writes integers and booleans, using real files on disk. A test
 * typically makes a TempConfig, puts content into Zettlix.ini through it, lets an IniFile made
 * from the bare name read or write, and compares the values or the bytes of the file. TempConfig
 * is declared before the IniFile because it supplies the directory in which the bare name is
 * found. The cases fix the number conversion, the defaults, what a write leaves untouched, and
 * what happens with read-only files, pipes, folders and a writer killed halfway.
 */
#include "IniFile.h"
#include "TempConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace zettlix;
using test::TempConfig;

class TestIniFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsIntegers_data();
    void readsIntegers();
    void readsBooleans_data();
    void readsBooleans();
    void missingFileSectionOrKeyGiveDefaults();
    void seesOnlyFirst1023Characters();
    void everyReadGoesToTheFile();
    void bareNameLiesInConfigDirectory();
    void writesTheDocumentedForm();
    void writeReplacesOnlyItsKey();
    void readOnlyFileRefusesWrite();
    void onlyAPlainFileIsTheFile_data();
    void onlyAPlainFileIsTheFile();
    void writeSurvivesBeingKilled();

private:
    TempConfig* m_config = nullptr;
};

// A value that does not convert as a whole gives the default. The rows therefore mostly use a
// default that differs from what a partial conversion would give: "20px" with default 9 must read
// as 9, not 20.
void TestIniFile::readsIntegers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("defaultValue");
    QTest::addColumn<int>("expected");

    QTest::newRow("decimal") << QByteArray("120") << 0 << 120;
    QTest::newRow("negative") << QByteArray("-4") << 0 << -4;
    QTest::newRow("plus sign") << QByteArray("+7") << 0 << 7;
    QTest::newRow("0x20") << QByteArray("0x20") << 0 << 32;
    QTest::newRow("0X20") << QByteArray("0X20") << 0 << 32;
    QTest::newRow("$20") << QByteArray("$20") << 0 << 32;
    QTest::newRow("0x alone") << QByteArray("0x") << 0 << 0;
    // The row before cannot tell a value of 0 from the default 0; with default 5 it is plain that
    // "0x" without digits gives the default.
    QTest::newRow("0x alone, other default") << QByteArray("0x") << 5 << 5;
    QTest::newRow("20px") << QByteArray("20px") << 9 << 9;
    QTest::newRow("leading blanks") << QByteArray("    42") << 0 << 42;
    QTest::newRow("blank inside") << QByteArray("4 2") << 9 << 9;
    // One more than the largest 32-bit int: the default comes back, not a wrapped negative number.
    QTest::newRow("2147483648") << QByteArray("2147483648") << 454 << 454;
    QTest::newRow("2147483647") << QByteArray("2147483647") << 0 << 2147483647;
    // The smallest int is still accepted. The literal is a long long because 2147483648 does not
    // fit an int before the minus is applied.
    QTest::newRow("-2147483648") << QByteArray("-2147483648") << 0 << int(-2147483648LL);
    QTest::newRow("-2147483649") << QByteArray("-2147483649") << 3 << 3;
    // Hexadecimal may fill all 32 bits and is taken as a bit pattern, so $FFFFFFFF is -1;
    // $100000000 in the next row needs a 33rd bit and gives the default.
    QTest::newRow("$FFFFFFFF") << QByteArray("$FFFFFFFF") << 0 << -1;
    QTest::newRow("$100000000") << QByteArray("$100000000") << 6 << 6;
    // Leading zeros do not count towards the limit: nine digits, but the value is only 16.
    QTest::newRow("$ leading zeros") << QByteArray("$000000010") << 0 << 16;
    QTest::newRow("-$10") << QByteArray("-$10") << 0 << 0;
    // A sign before the hexadecimal prefix makes the value unconvertible, so 8 comes back and not
    // 16.
    QTest::newRow("+$10") << QByteArray("+$10") << 8 << 8;
    QTest::newRow("$ alone") << QByteArray("$") << 8 << 8;
    QTest::newRow("$G") << QByteArray("$G") << 8 << 8;
    QTest::newRow("sign alone") << QByteArray("-") << 8 << 8;
    QTest::newRow("empty") << QByteArray("") << 8 << 8;
    QTest::newRow("word") << QByteArray("true") << 8 << 8;
    QTest::newRow("fraction") << QByteArray("1.5") << 8 << 8;
}

void TestIniFile::readsIntegers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, defaultValue);
    QFETCH(int, expected);
    TempConfig config;
    config.write("[Position]\nLeft=" + value + "\n");
    QCOMPARE(IniFile(QStringLiteral("Zettlix.ini")).readInteger(u"Position", u"Left", defaultValue),
             expected);
}

// A boolean is read as a number, and whatever is not 0 is true. The default of MessageBox is
// false, so words such as "true" and "yes", which are no numbers, read as false here.
void TestIniFile::readsBooleans_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("expected");
    QTest::newRow("1") << QByteArray("[Datenbank]\nMessageBox=1\n") << true;
    QTest::newRow("2") << QByteArray("[Datenbank]\nMessageBox=2\n") << true;
    QTest::newRow("-1") << QByteArray("[Datenbank]\nMessageBox=-1\n") << true;
    QTest::newRow("0x10") << QByteArray("[Datenbank]\nMessageBox=0x10\n") << true;
    QTest::newRow("0") << QByteArray("[Datenbank]\nMessageBox=0\n") << false;
    QTest::newRow("0x0") << QByteArray("[Datenbank]\nMessageBox=0x0\n") << false;
    QTest::newRow("true") << QByteArray("[Datenbank]\nMessageBox=true\n") << false;
    QTest::newRow("yes") << QByteArray("[Datenbank]\nMessageBox=yes\n") << false;
    QTest::newRow("empty") << QByteArray("[Datenbank]\nMessageBox=\n") << false;
    QTest::newRow("missing key") << QByteArray("[Datenbank]\nOther=1\n") << false;
    // Section and key are matched without regard to case, and blanks around the equals sign and
    // the value are ignored.
    QTest::newRow("other case") << QByteArray("[DATENBANK]\nmessagebox = 1 \n") << true;
    QTest::newRow("other section") << QByteArray("[Position]\nMessageBox=1\n") << false;
    // A carriage return left on the value would make "1" unconvertible and the result false.
    QTest::newRow("crlf") << QByteArray("[Datenbank]\r\nMessageBox=1\r\n") << true;
    QTest::newRow("first of repeated")
        << QByteArray("[Datenbank]\nMessageBox=1\nMessageBox=0\n") << true;
    QTest::newRow("comment") << QByteArray("[Datenbank]\n;MessageBox=1\n") << false;
}

void TestIniFile::readsBooleans()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, expected);
    TempConfig config;
    config.write(content);
    QCOMPARE(IniFile(QStringLiteral("Zettlix.ini")).read(SettingsKeys::MessageBox), expected);
    // A true default reads an unconvertible value as true.
    if (content.contains("=true"))
        QCOMPARE(IniFile(QStringLiteral("Zettlix.ini")).readBool(u"Datenbank", u"MessageBox", true),
                 true);
}

void TestIniFile::missingFileSectionOrKeyGiveDefaults()
{
    TempConfig config;
    IniFile ini(QStringLiteral("Zettlix.ini"));
    QCOMPARE(ini.read(SettingsKeys::MessageBox), false);
    QCOMPARE(ini.read(SettingsKeys::Left), 0);
    QCOMPARE(ini.read(SettingsKeys::Width), 454);
    QCOMPARE(ini.read(SettingsKeys::Top), 0);
    QCOMPARE(ini.read(SettingsKeys::Height), 367);
    QCOMPARE(ini.read(SettingsKeys::BreiteTreeView), 152);
    // read() gives a null array when there is no file, as distinct from an empty file.
    QVERIFY2(config.read().isNull(), "a read must not create the file");

    config.write("[Position]\nTop=5\n");
    // The section is there now but lacks this key, so the key's own default still applies.
    QCOMPARE(ini.read(SettingsKeys::Width), 454);
    QCOMPARE(ini.read(SettingsKeys::Top), 5);
}

void TestIniFile::seesOnlyFirst1023Characters()
{
    TempConfig config;
    // 1023 zeros read as 0; the letter after them would spoil the conversion.
    config.write("[Position]\nLeft=" + QByteArray(1023, '0') + "x\nTop=" + QByteArray(1022, '0') +
                 "x\n");
    IniFile ini(QStringLiteral("Zettlix.ini"));
    QCOMPARE(ini.readInteger(u"Position", u"Left", 7), 0);
    // With 1022 zeros the letter is the 1023rd character and still seen, so the conversion fails
    // and the default 7 comes back.
    QCOMPARE(ini.readInteger(u"Position", u"Top", 7), 7);
}

void TestIniFile::everyReadGoesToTheFile()
{
    TempConfig config;
    IniFile ini(QStringLiteral("Zettlix.ini"));
    config.write("[Datenbank]\nMessageBox=1\n");
    QCOMPARE(ini.read(SettingsKeys::MessageBox), true);
    // The same IniFile object is asked again after the file has changed; a value kept from the
    // first read would still be true.
    config.write("[Datenbank]\nMessageBox=0\n");
    QCOMPARE(ini.read(SettingsKeys::MessageBox), false);
}

void TestIniFile::bareNameLiesInConfigDirectory()
{
    {
        // The block destroys this TempConfig before the second half changes HOME and
        // XDG_CONFIG_HOME itself.
        TempConfig config;
        QCOMPARE(IniFile(QStringLiteral("Zettlix.ini")).path(),
                 config.filePath(QStringLiteral("Zettlix.ini")));
    }
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // Without this variable the configuration directory falls back to .config below HOME.
    qunsetenv("XDG_CONFIG_HOME");
    IniFile ini(QStringLiteral("Zettlix.ini"));
    const QString path = ini.path();
    // The new home is empty, so the write has to create the .config directory as well.
    ini.write(SettingsKeys::MessageBox, true);
    // The environment is restored before anything is compared: a failing QCOMPARE leaves the
    // function at once, and later tests would run with the wrong HOME.
    qputenv("HOME", oldHome);
    if (!oldConfig.isEmpty())
        qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(path, home.filePath(QStringLiteral(".config/Zettlix.ini")));
    QVERIFY(QFile::exists(path));
}

void TestIniFile::writesTheDocumentedForm()
{
    TempConfig config;
    IniFile ini(QStringLiteral("Zettlix.ini"));
    // The order of these calls is the order in the file: a new key goes to the end of its section
    // and a new section to the end of the file. A boolean is written as 1 or 0.
    ini.write(SettingsKeys::Left, 120);
    ini.write(SettingsKeys::Width, 454);
    ini.write(SettingsKeys::Top, 80);
    ini.write(SettingsKeys::Height, 367);
    ini.write(SettingsKeys::BreiteTreeView, 152);
    ini.write(SettingsKeys::MessageBox, true);
    QCOMPARE(config.read(), QByteArray("[Position]\nLeft=120\nWidth=454\nTop=80\nHeight=367\n"
                                       "BreiteTreeView=152\n[Datenbank]\nMessageBox=1\n"));

    // Keys that exist already keep their line; only the values change.
    ini.write(SettingsKeys::MessageBox, false);
    ini.write(SettingsKeys::Left, -4);
    ini.write(SettingsKeys::Top, int(-2147483648LL));
    QCOMPARE(config.read(),
             QByteArray("[Position]\nLeft=-4\nWidth=454\nTop=-2147483648\n"
                        "Height=367\nBreiteTreeView=152\n[Datenbank]\nMessageBox=0\n"));
    QCOMPARE(ini.read(SettingsKeys::Top), int(-2147483648LL));
}

void TestIniFile::writeReplacesOnlyItsKey()
{
    TempConfig config;
    // [position] and "left" are found despite their case and keep their spelling, though the
    // blanks around the equals sign go. Width is new and lands after Farbe, before the blank line
    // that ends the section. Left in [Andere] must stay 9.
    const QByteArray before = "; von Hand\n[position]\nleft = 3\nFarbe=blau\n\n[Andere]\nLeft=9\n";
    config.write(before);
    IniFile ini(QStringLiteral("Zettlix.ini"));
    ini.write(SettingsKeys::Left, 44);
    ini.write(SettingsKeys::Width, 500);
    ini.write(SettingsKeys::MessageBox, true);
    QCOMPARE(config.read(), QByteArray("; von Hand\n[position]\nleft=44\nFarbe=blau\nWidth=500\n\n"
                                       "[Andere]\nLeft=9\n[Datenbank]\nMessageBox=1\n"));
    QCOMPARE(ini.read(SettingsKeys::Left), 44);
    QCOMPARE(ini.readInteger(u"Andere", u"Left", 0), 9);
    // Nothing is left beside the file.
    QCOMPARE(QDir(config.dir()).entryList(QDir::Files), QStringList{QStringLiteral("Zettlix.ini")});
}

void TestIniFile::readOnlyFileRefusesWrite()
{
    TempConfig config;
    const QByteArray before = "[Position]\nLeft=1\n";
    config.write(before);
    // Only the file is made read-only, not its directory. Renaming a new file over it would still
    // be permitted by the system, so the refusal cannot be left to the rename.
    QFile::setPermissions(config.filePath(QStringLiteral("Zettlix.ini")),
                          QFile::ReadOwner | QFile::ReadGroup);
    IniFile ini(QStringLiteral("Zettlix.ini"));
    try {
        ini.write(SettingsKeys::Left, 2);
        QFAIL("the write should have failed");
    } catch (const EIniFileException& e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to write to Zettlix.ini"));
    }
    QCOMPARE(config.read(), before);
    QCOMPARE(ini.read(SettingsKeys::Left), 1);
}

void TestIniFile::onlyAPlainFileIsTheFile_data()
{
    QTest::addColumn<QString>("kind");
    // Opening a pipe for reading normally blocks until somebody opens it for writing, so a read
    // that opened the path without regard to its kind would hang here.
    QTest::newRow("a named pipe nobody writes to") << "pipe";
    QTest::newRow("a folder") << "folder";
}

void TestIniFile::onlyAPlainFileIsTheFile()
{
    QFETCH(QString, kind);
    TempConfig config;
    const QString path = config.filePath(QStringLiteral("Zettlix.ini"));
    if (kind == u"pipe")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else
        QVERIFY(QDir().mkpath(path));
    // Read as no file at all, at once; written, refused with the usual message.
    IniFile ini(QStringLiteral("Zettlix.ini"));
    QCOMPARE(ini.read(SettingsKeys::Width), 454);
    try {
        ini.write(SettingsKeys::Width, 500);
        QFAIL("the write should have failed");
    } catch (const EIniFileException& e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to write to Zettlix.ini"));
    }
}

// The writer is killed at random moments while it rewrites the file; every kill must
// leave either the old or the new file, whole.
void TestIniFile::writeSurvivesBeingKilled()
{
    // One directory serves all rounds, so a later round usually starts from the file an earlier
    // one left behind.
    TempConfig config;
    const QString path = config.filePath(QStringLiteral("Zettlix.ini"));
    auto* random = QRandomGenerator::global();
    for (int round = 0; round < 20; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(INIFILE_WRITER), {path});
        QVERIFY(writer.waitForStarted());
        // bounded(60) gives 0 to 59, so the kill comes after about 30 to 89 milliseconds.
        QTest::qWait(30 + int(random->bounded(60)));
        ::kill(pid_t(writer.processId()), SIGKILL);
        // Once the process has ended, nothing can change the file between the kill and the read
        // below.
        QVERIFY(writer.waitForFinished());

        const QByteArray content = config.read();
        if (content.isNull())
            continue; // killed before the first write finished: no torn file either
        // Half a megabyte in one key makes each rewrite long enough for a kill to fall into it.
        const QByteArray ballast = "[Ballast]\n" + QByteArray(500000, 'b') + "=1\n";
        // The three whole states: before Left was first written, and with Left at 0 or 1. A
        // complete file has 500013 bytes, or 500031 with the [Position] section; the size in the
        // message shows how much was lost.
        QVERIFY2(content == ballast || content == ballast + "[Position]\nLeft=0\n" ||
                     content == ballast + "[Position]\nLeft=1\n",
                 qPrintable(QStringLiteral("torn file of %1 bytes").arg(content.size())));
    }
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
