#include "SoakWorker.h"

#include "Application.h"
#include "DatasetTableModel.h"
#include "DateTimeText.h"
#include "Engine.h"
#include "MessageService.h"
#include "NotizDataModule.h"
#include "Session.h"
#include "TAenderungThread.h"
#include "TDataTopik.h"
#include "TEingabeForm.h"
#include "TMenuAktiv.h"
#include "TRefresher.h"
#include "TTopikListe.h"
#include "TZettlixForm.h"
#include "TaskMainForm.h"
#include "TopicsModel.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTreeView>

namespace zettlix::soak {

namespace {

// Message boxes are answered at once; what they said is the command's error.
class NotedMessages final : public MessageService
{
public:
    explicit NotedMessages(QStringList& into) : m_into(into) {}
    int show(const QString& text, const QString&, int) override
    {
        m_into.append(text);
        return IdOk;
    }
    // A worker ends each edit itself: a question is an error of its own.
    int ask(const QString& text, const QString&, const QStringList& answers) override
    {
        m_into.append(text);
        return int(answers.size()) - 1;
    }

private:
    QStringList& m_into;
};

struct Weighted
{
    const char* name;
    int weight;
};

constexpr Weighted Commands[] = {
    {"new", 14},    {"twin", 6},     {"edit", 30}, {"rename", 8},
    {"delete", 14}, {"restore", 12}, {"purge", 6}, {"refresh", 10},
};

QString idOf(const QModelIndex& node)
{
    const TDataTopik* record = TopikListe->RecordOf(node);
    return record ? soak::idOf(record->Betref, record->Absender) : QString();
}

// The notes and bin rows that hold a text: their keys, "time sender subject". One
// statement, one state of both tables: a note moved to the bin between two reads would
// be found twice.
QStringList notesHolding(const QString& token)
{
    Session& session = NotizDataModule->SpeichernTable.session();
    QSqlQuery query = session.prepare(QStringLiteral(
        R"(SELECT CAST("Zeitmarke" AS TEXT), "Absender", "Betref" FROM notiz WHERE "Notiz" LIKE ?
           UNION ALL
           SELECT CAST("Zeitmarke" AS TEXT), "Absender", "Betref" FROM no_loe WHERE "Notiz" LIKE ?)"));
    const QString pattern = u'%' + token + u'%';
    query.addBindValue(pattern);
    query.addBindValue(pattern);
    session.exec(query);
    QStringList keys;
    while (query.next())
        keys << QStringLiteral("%1 %2 %3")
                    .arg(query.value(0).toString().left(19), query.value(1).toString(),
                         query.value(2).toString());
    return keys;
}

QString keyOf(const TDataTopik& note)
{
    return QStringLiteral("%1 %2 %3")
        .arg(Engine::encodeDateTime(textToDateTime(note.Zeitmarke)), note.Absender, note.Betref);
}

} // namespace

SoakWorker::SoakWorker(WorkerOptions options)
    : m_options(std::move(options)), m_log(m_options.logPath), m_random(m_options.seed)
{}

SoakWorker::~SoakWorker() = default;

int SoakWorker::run()
{
    m_app = std::make_unique<Application>();
    m_app->setTitle(QStringLiteral("Zettlix"));
    m_app->setMessageService(std::make_unique<NotedMessages>(m_messages));
    m_tray = std::make_unique<TTaskMainForm>();
    // Ready once the program watches and its window is open; a server that is being
    // restarted is waited for, as the program itself waits for it.
    for (;;) {
        if (!m_form)
            openWindow();
        watchAnnouncements();
        if (m_form && m_watched)
            break;
        QEventLoop wait;
        QTimer::singleShot(200, &wait, &QEventLoop::quit);
        wait.exec();
    }
    m_log.write({QStringLiteral("R"), QString::number(now())});
    waitForGo();

    connect(&m_tick, &QTimer::timeout, this, [this] { next(); });
    m_tick.setSingleShot(true);
    m_tick.start(0);
    QEventLoop loop;
    QTimer stop;
    stop.setSingleShot(true);
    connect(&stop, &QTimer::timeout, &loop, &QEventLoop::quit);
    stop.start(int(std::max<qint64>(0, m_end + m_options.drainNs - now()) / 1000000));
    loop.exec();

    m_log.write({QStringLiteral("E"), QString::number(now())});
    m_form.reset();
    m_module.reset();
    m_tray.reset();
    FreeRefresher();
    return 0;
}

void SoakWorker::waitForGo()
{
    for (;;) {
        QFile go(m_options.goPath);
        if (go.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> times = go.readAll().trimmed().split(' ');
            if (times.size() == 2) {
                m_start = times[0].toLongLong();
                m_end = times[1].toLongLong();
                break;
            }
        }
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    while (now() < m_start) {
        QEventLoop wait;
        QTimer::singleShot(5, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

void SoakWorker::openWindow()
{
    // As a click on the icon opens it; a server that is down is tried again later.
    try {
        m_module = std::make_unique<TNotizDataModule>(Session::forAlias(QStringLiteral("Zettlix")),
                                                      m_tray->CurrentUserName());
        m_form = std::make_unique<TZettlixForm>();
        m_form->show();
    } catch (const std::exception&) {
        m_form.reset();
        m_module.reset();
    }
    m_messages.clear();
}

void SoakWorker::watchAnnouncements()
{
    TAenderungThread* watcher = m_tray->Watcher();
    if (!watcher || watcher == m_watched)
        return;
    m_watched = watcher;
    watcher->OnChange = [this](QObject* sender) {
        m_log.write({QStringLiteral("A"), QString::number(now())});
        m_tray->NotifyChange(sender);
    };
}

void SoakWorker::next()
{
    if (now() >= m_end)
        return;
    int pick = int(m_random.bounded(100));
    for (const Weighted& command : Commands) {
        if (pick < command.weight) {
            runCommand(QLatin1String(command.name));
            break;
        }
        pick -= command.weight;
    }
    m_tick.start(int(m_random.bounded(20)));
}

void SoakWorker::runCommand(const QString& name)
{
    watchAnnouncements();
    if (!m_form) {
        openWindow();
        if (!m_form)
            return;
    }
    // Back to browsing the notes afterwards, as a user would after any message.
    const auto browse = qScopeGuard([this] {
        try {
            if (MenuAktiv && MenuAktiv->SpeichernAktiv())
                m_form->AbbrechenZettlix(nullptr);
        } catch (const std::exception&) {
        }
        m_form->ZettlixPageControl->setCurrentIndex(0);
    });
    m_messages.clear();
    m_app->setHint(QString());
    m_commandBegin = 0;
    QString note;
    Result result;
    try {
        result = perform(name, note);
    } catch (const std::exception& e) {
        m_messages.prepend(QString::fromUtf8(e.what()));
    }
    // An outage reported already is told again only in the status line.
    if (!m_app->hint().isEmpty())
        m_messages.append(m_app->hint() + StatusLineMark);
    if (m_commandBegin == 0)
        return; // there was nothing to act on
    if (result.outcome != u"wrong" && !m_messages.isEmpty()) {
        result.outcome = QStringLiteral("error");
        result.detail = m_messages.join(QStringLiteral(" | "));
    }
    m_log.write({QStringLiteral("C"), QString::number(m_commandBegin), QString::number(now()),
                 m_commandName, note, result.outcome, result.detail});
}

void SoakWorker::begin(const QString& name, const QString& note)
{
    m_commandBegin = now();
    m_commandName = name;
    m_log.write({QStringLiteral("B"), QString::number(m_commandBegin), name, note});
}

SoakWorker::Result SoakWorker::perform(const QString& name, QString& note)
{
    if (name == u"new")
        return newNote(note);
    if (name == u"twin")
        return twinNote(note);
    if (name == u"refresh") {
        note = QStringLiteral("-");
        begin(name, note);
        m_form->AktualisierenAlleMenuItemClick(nullptr);
        return {QStringLiteral("ok"), {}};
    }
    if (name == u"restore" || name == u"purge")
        return binCommand(name == u"restore", note);
    // Half the time on the note selected before, shown since then, as a user reads a note
    // and only later changes it; otherwise on a note selected now.
    QModelIndex node = m_form->TopicsTreeView->currentIndex();
    const TDataTopik* shown = TopikListe->RecordOf(node);
    const bool again = shown && !shown->IsFixedNode() && m_random.bounded(2) == 0;
    if (!again)
        node = randomNote();
    if (!node.isValid())
        return newNote(note);
    note = idOf(node);
    begin(name, note);
    if (!again)
        m_form->TopicsTreeView->setCurrentIndex(node);
    if (name == u"edit")
        return edit(node);
    if (name == u"rename")
        return rename(node);
    return remove(node);
}

SoakWorker::Result SoakWorker::newNote(QString& note)
{
    note = QStringLiteral("w%1g%2-%3")
               .arg(m_options.worker)
               .arg(m_options.generation)
               .arg(++m_created);
    begin(QStringLiteral("new"), note);
    TEingabeForm dialog(m_form.get());
    EingabeForm = &dialog;
    const auto done = qScopeGuard([] { EingabeForm = nullptr; });
    dialog.Absender->setText(m_tray->CurrentUserName());
    dialog.Zeitmarke->setText(dateTimeToText(QDateTime::currentDateTime()));
    dialog.Betref->setText(note);
    dialog.Notiz->setPlainText(note);
    dialog.Privat->setChecked(m_random.bounded(5) == 0);
    dialog.OKButtonClick();
    return {QStringLiteral("ok"), {}};
}

SoakWorker::Result SoakWorker::twinNote(QString& note)
{
    // Every worker writes "Termin <this second>" now and then: two of them in one second
    // write two notes of one subject and one time, told apart by their senders alone.
    const QDateTime stamp = QDateTime::currentDateTime();
    const QString subject = QStringLiteral("Termin ") + stamp.toString(QStringLiteral("HHmmss"));
    // One a second of each worker: a second one would be another note of the same
    // subject once the first is renamed, and the check tells notes by their subjects.
    if (subject == m_lastTwin)
        return newNote(note);
    m_lastTwin = subject;
    note = soak::idOf(subject, m_tray->CurrentUserName());
    begin(QStringLiteral("new"), note);
    TEingabeForm dialog(m_form.get());
    EingabeForm = &dialog;
    const auto done = qScopeGuard([] { EingabeForm = nullptr; });
    dialog.Absender->setText(m_tray->CurrentUserName());
    dialog.SetTimeStamp(stamp);
    dialog.Betref->setText(subject);
    dialog.Notiz->setPlainText(note);
    dialog.Privat->setChecked(false);
    dialog.OKButtonClick();
    return {QStringLiteral("ok"), {}};
}

SoakWorker::Result SoakWorker::edit(const QModelIndex& node)
{
    const TDataTopik chosen = *TopikListe->RecordOf(node);
    m_form->AendernZettlix(nullptr);
    if (!MenuAktiv->SpeichernAktiv())
        return {QStringLiteral("wrong"), QStringLiteral("Ändern did not start an edit")};
    const QString token =
        QStringLiteral("%1.%2.%3").arg(m_options.worker).arg(m_options.generation).arg(++m_edits);
    QPlainTextEdit* memo = m_form->NotizMemo;
    memo->setPlainText(memo->toPlainText() + u'\n' + token);
    m_form->SpeichernZettlix(nullptr);
    // The words went to the note chosen, and to no other: another user may have renamed
    // it or moved it to the bin since, which keeps its time and sender.
    if (m_messages.isEmpty()) {
        const QStringList holders = notesHolding(token);
        const QString timeAndSender = keyOf(chosen).section(u' ', 0, 2) + u' ';
        if (holders.size() != 1 || !holders.front().startsWith(timeAndSender))
            return {QStringLiteral("wrong"),
                    QStringLiteral("stored in %1").arg(holders.join(u", "))};
    }
    return {QStringLiteral("ok"), token};
}

SoakWorker::Result SoakWorker::rename(const QModelIndex& node)
{
    const QString subject = QStringLiteral("%1/%2")
                                .arg(TopikListe->RecordOf(node)->Betref.section(u'/', 0, 0))
                                .arg(m_random.bounded(1000));
    bool allowEdit = true;
    m_form->TopicsTreeViewEditing(m_form->TopicsTreeView, node, allowEdit);
    QString text = subject;
    m_form->TopicsTreeViewEdited(m_form->TopicsTreeView, node, text);
    // As the tree's editor leaves it.
    m_form->TopicsTreeView->model()->setData(node, subject);
    return {QStringLiteral("ok"), subject};
}

SoakWorker::Result SoakWorker::remove(const QModelIndex& node)
{
    const TDataTopik chosen = *TopikListe->RecordOf(node);
    m_form->LoeschenZettlix(nullptr);
    // The new bin row is the bin table's current row: it must be the chosen note, by its
    // whole key.
    const TNotizDataModule& data = *NotizDataModule;
    const QString moved =
        QStringLiteral("%1 %2 %3")
            .arg(Engine::encodeDateTime(data.LoeschenTableZeitmarke.asDateTime()),
                 data.LoeschenTableAbsender.asString(), data.LoeschenTableBetref.asString());
    if (m_messages.isEmpty() && moved != keyOf(chosen))
        return {QStringLiteral("wrong"), QStringLiteral("moved %1").arg(moved)};
    return {QStringLiteral("ok"), {}};
}

SoakWorker::Result SoakWorker::binCommand(bool restore, QString& note)
{
    QTableView* grid = m_form->PapierkorbDBGrid;
    const int rows = grid->model()->rowCount();
    if (rows == 0)
        return {};
    const int row = int(m_random.bounded(rows));
    const QString subject = grid->model()->index(row, 2).data().toString();
    note = soak::idOf(subject, grid->model()->index(row, 1).data().toString());
    // The row chosen in the grid is the one that must go.
    const auto* model = qobject_cast<const DatasetTableModel*>(grid->model());
    const QVariant number = model ? model->identityOf(row).value(0) : QVariant();
    begin(restore ? QStringLiteral("restore") : QStringLiteral("purge"), note);
    m_form->ZettlixPageControl->setCurrentIndex(1);
    grid->setCurrentIndex(grid->model()->index(row, 2));
    if (!m_messages.isEmpty())
        return {QStringLiteral("error"), {}};
    if (restore)
        m_form->WiederherstellenZettlix(nullptr);
    else
        m_form->LoeschenZettlix(nullptr);
    if (m_messages.isEmpty() && !binRowGone(number, subject))
        return {QStringLiteral("wrong"),
                QStringLiteral("Nr %1 still there").arg(number.toString())};
    return {QStringLiteral("ok"), number.toString()};
}

bool SoakWorker::binRowGone(const QVariant& number, const QString& subject) const
{
    // By its subject too: SQLite numbers a new row like the last one when that is gone.
    Session& session = NotizDataModule->LoeschenTable.session();
    QSqlQuery query = session.prepare(
        QStringLiteral(R"(SELECT count(*) FROM no_loe WHERE "Nr" = ? AND "Betref" = ?)"));
    query.addBindValue(number);
    query.addBindValue(subject);
    session.exec(query);
    return query.next() && query.value(0).toInt() == 0;
}

QModelIndex SoakWorker::randomNote()
{
    const TopicsModel& model = TopikListe->Model();
    const int count = model.rows().total();
    if (count == 0)
        return {};
    const int pick = m_random.bounded(count);
    const int offentlich = model.rows().count(TopicRows::Offentlich);
    return pick < offentlich ? model.noteIndex({TopicRows::Offentlich, pick})
                             : model.noteIndex({TopicRows::Privat, pick - offentlich});
}

} // namespace zettlix::soak
