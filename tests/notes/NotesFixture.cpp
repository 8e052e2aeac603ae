/*
 * Sets up the notes program for window tests and drives it as a user would. The constructor writes
 * the alias configuration, then builds the application, message recorder, tray form and session;
 * the destructor ends the watcher threads before releasing what the program runs on. Helpers find
 * tree nodes by caption and send mouse clicks, and stop the test program with qFatal() when a node
 * or menu is missing. Those that reach into the form need openWindow() first.
 */
#include "NotesFixture.h"

#include "FocusStyle.h"
#include "TAenderungThread.h"
#include "TRefresher.h"
#include "TTopikListe.h"
#include "TZettlixFormProvider.h"
#include "TestDatabase.h"
#include "TopicsModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace zettlix::test {

NotesFixture::NotesFixture(Database database, const QString& connectionExtra)
    : m_config(std::make_unique<TempConfig>())
{
    // The program's look, with its focus frames.
    if (!qobject_cast<FocusStyle*>(QApplication::style()))
        QApplication::setStyle(new FocusStyle);
    // With another value of database, m_db stays null and no alias file is written, so openAs()
    // must not be called. The file has to be in place before Session::forAlias() asks for
    // "Zettlix". connectionExtra is appended unchanged, so it must bring its own separator; the
    // SQLite branch does not use it.
    if (database == Database::Shared) {
        m_db = std::make_unique<TestDatabase>();
        const DatabaseLocation& at = m_db->location();
        QDir(m_config->dir()).mkpath(QStringLiteral("zettlix"));
        m_config->write(at.kind == DatabaseLocation::Kind::Postgres
                            ? "[Zettlix]\nEngine=postgresql\nConnection=" +
                                  (at.connection + connectionExtra).toUtf8() + '\n'
                            : "[Zettlix]\nEngine=sqlite\nPath=" + at.path.toUtf8() + '\n',
                        QStringLiteral("zettlix/aliases.conf"));
    }
    m_app = std::make_unique<Application>();
    m_app->setTitle(QStringLiteral("Zettlix"));
    m_boxes = std::make_unique<RecordMessages>(*m_app);
    m_tray = std::make_unique<TTaskMainForm>();
    m_tray->SetNotesWindowProvider(std::make_unique<TZettlixFormProvider>());
    m_session = Session::forAlias(QStringLiteral("Zettlix"));
}

NotesFixture::~NotesFixture()
{
    closeWindow();
    // Watchers are children of the QCoreApplication, not of the window, so they can outlast
    // closeWindow(). wait() must come before delete, because destroying a QThread that is still
    // running aborts the program.
    for (auto* watcher : QCoreApplication::instance()->findChildren<TAenderungThread*>()) {
        watcher->Terminate();
        watcher->wait();
        delete watcher;
    }
    m_tray.reset();
    FreeRefresher();
    m_session.reset();
    m_boxes.reset();
    m_app.reset();
    m_db.reset();
    m_config.reset();
}

std::shared_ptr<Session> NotesFixture::openAs(const QString& user) const
{
    if (TestDatabase::isPostgres())
        m_db->addMembers({user});
    return m_db->openAs(user);
}

void NotesFixture::addNote(const QDateTime& stamp, const QString& sender, const QString& subject,
                           const QString& text, bool isPrivate, const QString& table)
{
    TestDatabase::addNote(*m_session, table, stamp, sender, subject, text, isPrivate);
}

int NotesFixture::count(const QString& table) const
{
    return TestDatabase::count(*m_session, table);
}

void NotesFixture::openWindow()
{
    // The module is made first and closeWindow() frees it last, so it exists for the whole life of
    // the form.
    m_module = std::make_unique<TNotizDataModule>(m_session, me());
    m_form = std::make_unique<TZettlixForm>();
    m_form->show();
    if (!QTest::qWaitForWindowExposed(m_form.get()))
        qWarning("the notes window was not exposed");
}

void NotesFixture::closeWindow()
{
    m_form.reset();
    m_module.reset();
}

namespace {

// Puts the children of a node in brackets, recursively: a with children b and c, where c has the
// child d, becomes a(b,c(d)). A leaf is its caption alone.
QString textOf(const QModelIndex& node)
{
    const QAbstractItemModel& model = *node.model();
    QString text = node.data().toString();
    if (model.rowCount(node) == 0)
        return text;
    QStringList children;
    for (int i = 0; i < model.rowCount(node); ++i)
        children << textOf(model.index(i, 0, node));
    return text + u'(' + children.join(u',') + u')';
}

} // namespace

QString NotesFixture::treeText() const
{
    const QAbstractItemModel& model = *m_form->TopicsTreeView->model();
    QStringList top;
    for (int i = 0; i < model.rowCount(); ++i)
        top << textOf(model.index(i, 0));
    return top.join(u',');
}

QModelIndex NotesFixture::node(const QString& caption) const
{
    const QAbstractItemModel& model = *m_form->TopicsTreeView->model();
    // Takes the first exact match at any depth, so of two nodes with the same caption the later
    // one cannot be reached.
    const QModelIndexList found = model.match(model.index(0, 0), Qt::DisplayRole, caption, 1,
                                              Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        qFatal("no node %s", qPrintable(caption));
    return found.front();
}

QString NotesFixture::currentCaption() const
{
    return m_form->TopicsTreeView->currentIndex().data().toString();
}

void NotesFixture::select(const QString& caption) const
{
    m_form->TopicsTreeView->setCurrentIndex(node(caption));
}

void NotesFixture::clickNode(const QString& caption) const
{
    QTreeView* tree = m_form->TopicsTreeView;
    const QModelIndex found = node(caption);
    // An item outside the visible part has no usable position in the viewport, so it is scrolled
    // into view before visualRect() gives the point to click.
    tree->scrollTo(found);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found).center());
}

void NotesFixture::clickBinRow(int row) const
{
    QTableView* grid = m_form->PapierkorbDBGrid;
    const QModelIndex cell = grid->model()->index(row, 2);
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
}

void NotesFixture::click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void NotesFixture::chooseMenuItem(QAction* item) const
{
    // If the item sits in several menus, the last one listed is used. That menu must hang directly
    // on the menu bar, since the first click goes to its title there.
    QMenu* menu = nullptr;
    for (QObject* owner : item->associatedObjects())
        if (auto* candidate = qobject_cast<QMenu*>(owner))
            menu = candidate;
    QMenuBar* bar = m_form->findChild<QMenuBar*>();
    if (!menu || !bar)
        qFatal("no menu for %s", qPrintable(item->objectName()));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        qFatal("the menu of %s did not open", qPrintable(item->objectName()));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void NotesFixture::chooseContextMenuItem(QWidget* widget, QPoint at, QAction* item)
{
    QMenu* menu = nullptr;
    for (QObject* owner : item->associatedObjects())
        if (auto* candidate = qobject_cast<QMenu*>(owner))
            menu = candidate;
    if (!menu)
        qFatal("no menu for %s", qPrintable(item->objectName()));
    // Through the window, as the window system delivers it: only there does a right
    // click bring the context menu event.
    QWidget* window = widget->window();
    // The native window takes the click, so at is converted from widget to window coordinates:
    // with the widget at (10, 40), the point (5, 5) becomes (15, 45).
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, widget->mapTo(window, at));
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        qFatal("the menu of %s did not open", qPrintable(item->objectName()));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

} // namespace zettlix::test
