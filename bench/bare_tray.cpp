// The floor of bench_startup.sh: the least a Qt tray program does before its icon docks.
// The icon is drawn here, not loaded, so that no resource or file is read that Zettlix
// might not read either.

#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPixmap picture(32, 32);
    picture.fill(QColor(0, 255, 255));
    QSystemTrayIcon icon{QIcon(picture)};
    icon.show();
    return QApplication::exec();
}
