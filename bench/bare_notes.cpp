// The floor of bench_open.sh: a bare Qt program with a tray icon that, on a click on the
// icon, runs the topic tree's query into a bare tree widget and shows it, at the place
// and size the notes window takes.
// Usage: bench_bare_notes DATABASE LEFT TOP WIDTH HEIGHT

#include "NotizDataModule.h"
#include "UserName.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSystemTrayIcon>
#include <QTreeWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 6)
        return 2;
    QSystemTrayIcon icon(QIcon(QStringLiteral(":/icons/anfang.png")));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open())
        return 1;
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    tree.move(std::atoi(argv[2]), std::atoi(argv[3]));
    tree.resize(std::atoi(argv[4]), std::atoi(argv[5]));
    QObject::connect(&icon, &QSystemTrayIcon::activated, [&](QSystemTrayIcon::ActivationReason) {
        if (tree.isVisible())
            return;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(zettlix::TNotizDataModule::topicsSql());
        query.addBindValue(zettlix::currentLoginName());
        query.exec();
        auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("Zettlix")});
        QTreeWidgetItem* group = nullptr;
        int lastPrivat = -1;
        while (query.next()) {
            const int privat = query.value(3).toBool();
            if (privat != lastPrivat) {
                group = new QTreeWidgetItem(
                    root, {privat ? QStringLiteral("Privat") : QStringLiteral("Offentlich")});
                lastPrivat = privat;
            }
            new QTreeWidgetItem(group, {query.value(2).toString()});
        }
        tree.expandAll();
        tree.setCurrentItem(root);
        tree.show();
    });
    icon.show();
    return QApplication::exec();
}
