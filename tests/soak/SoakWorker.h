#pragma once

#include "SoakLog.h"

#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>

#include <memory>

class QModelIndex;

namespace zettlix {
class Application;
class TAenderungThread;
class TNotizDataModule;
class TTaskMainForm;
class TZettlixForm;
} // namespace zettlix

namespace zettlix::soak {

struct WorkerOptions
{
    int worker = 0;
    int generation = 0;
    QString logPath;
    QString goPath; // the driver writes "<start> <end>" there once every worker is ready
    quint32 seed = 0;
    qint64 drainNs = 3'000'000'000;
};

// One user of the group: the program as it runs on their desktop (the tray form with its
// change watcher, the data module, the notes window), doing the window's own commands at
// random, as fast as it can, and writing down what each did.
class SoakWorker : public QObject
{
    Q_OBJECT

public:
    explicit SoakWorker(WorkerOptions options);
    ~SoakWorker() override;

    // Runs until the driver's time is over and the announcements have settled.
    int run();

private:
    struct Result
    {
        QString outcome;
        QString detail;
    };

    void waitForGo();
    void openWindow();
    void watchAnnouncements();
    void next();
    void runCommand(const QString& name);
    void begin(const QString& name, const QString& note);
    Result perform(const QString& name, QString& note);

    Result newNote(QString& note);
    Result twinNote(QString& note);
    Result edit(const QModelIndex& node);
    Result rename(const QModelIndex& node);
    Result remove(const QModelIndex& node);
    Result binCommand(bool restore, QString& note);
    bool binRowGone(const QVariant& number, const QString& subject) const;
    QModelIndex randomNote();

    WorkerOptions m_options;
    LogWriter m_log;
    QRandomGenerator m_random;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<TTaskMainForm> m_tray;
    std::unique_ptr<TNotizDataModule> m_module;
    std::unique_ptr<TZettlixForm> m_form;
    QPointer<TAenderungThread> m_watched;
    QStringList m_messages; // message boxes shown during the command under way
    qint64 m_commandBegin = 0;
    QString m_commandName;
    qint64 m_start = 0;
    qint64 m_end = 0;
    int m_created = 0;
    QString m_lastTwin; // the subject of the last note written as a twin
    int m_edits = 0;
    QTimer m_tick;
};

} // namespace zettlix::soak
