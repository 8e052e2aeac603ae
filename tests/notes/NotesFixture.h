#pragma once

#include "Application.h"
#include "NotizDataModule.h"
#include "RecordingMessageService.h"
#include "Session.h"
#include "TZettlixForm.h"
#include "TaskMainForm.h"
#include "TempConfig.h"

#include <QDateTime>

#include <memory>

class QAction;

namespace zettlix::test {

class TestDatabase;

// The program as far as the notes window needs it: settings and data directories of
// their own, the application object with recorded message boxes, the tray form with
// its watcher, the data module and the notes window, shown.
class NotesFixture
{
public:
    // Against the default database, or against a test database of the engine the test
    // runs on, which other users may share.
    enum class Database
    {
        Default,
        Shared,
    };
    // connectionExtra: added to the shared PostgreSQL database's connection parameters.
    explicit NotesFixture(Database database = Database::Default,
                          const QString& connectionExtra = QString());
    ~NotesFixture();

    QString me() const { return m_tray->CurrentUserName(); }
    Session& session() const { return *m_session; }
    // The shared test database; only with Database::Shared.
    TestDatabase& database() const { return *m_db; }
    // Another user's program on the shared database.
    std::shared_ptr<Session> openAs(const QString& user) const;
    void addNote(const QDateTime& stamp, const QString& sender, const QString& subject,
                 const QString& text, bool isPrivate,
                 const QString& table = QStringLiteral("notiz"));
    int count(const QString& table = QStringLiteral("notiz")) const;

    void openWindow();
    void closeWindow();
    TZettlixForm& form() const { return *m_form; }
    TTaskMainForm& tray() const { return *m_tray; }
    RecordingMessageService& boxes() const { return **m_boxes; }
    TempConfig& config() const { return *m_config; }

    // The tree as text: "Zettlix(Offentlich(a,b),Privat(c))".
    QString treeText() const;
    // The node with this caption; the test fails without one.
    QModelIndex node(const QString& caption) const;
    // The caption of the current node.
    QString currentCaption() const;
    // Selects the node with this caption.
    void select(const QString& caption) const;

    // What a person does with the mouse, in the shown window.
    void clickNode(const QString& caption) const;
    void clickBinRow(int row) const;
    static void click(QWidget* widget);
    // Chooses a menu item with the mouse: its menu in the menu bar, then the item.
    void chooseMenuItem(QAction* item) const;
    // Chooses an item of a context menu: a right click at a point of a shown widget,
    // then the item with the mouse.
    static void chooseContextMenuItem(QWidget* widget, QPoint at, QAction* item);

private:
    std::unique_ptr<TempConfig> m_config;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<RecordMessages> m_boxes;
    std::unique_ptr<TTaskMainForm> m_tray;
    std::shared_ptr<Session> m_session;
    std::unique_ptr<TNotizDataModule> m_module;
    std::unique_ptr<TZettlixForm> m_form;
};

} // namespace zettlix::test
