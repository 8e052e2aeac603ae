#include "ZettlixFormShared.h"

#include "Application.h"
#include "Errors.h"
#include "TAenderungThread.h"
#include "TaskMainForm.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

namespace zettlix::zettlixform {

Application& app()
{
    return *Application::instance();
}

EDBEngineError keptOnClipboard(const std::exception& e, const QString& words)
{
    QGuiApplication::clipboard()->setText(words);
    const QString message =
        withFullStop(exceptionMessage(e)) + u' ' +
        QCoreApplication::translate("TZettlixForm", "Ihr Text ist in der Zwischenablage.");
    if (const auto* engine = dynamic_cast<const EDBEngineError*>(&e))
        return EDBEngineError(message, engine->errors());
    return EDBEngineError(message, {});
}

void ignoreNextChange()
{
    if (TaskMainForm && TaskMainForm->Watcher())
        TaskMainForm->Watcher()->SetIgnoreNextChange(true);
}

} // namespace zettlix::zettlixform
