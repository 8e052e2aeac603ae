/*
 * Decides how an exception reaches the user: a repeated outage goes to the status line, a key
 * violation gets its own box, and the rest the standard display. The cursor is reset first, so
 * that no busy cursor stays during a box. Without an Application nothing is shown.
 */
#include "AppException.h"

#include "Application.h"
#include "Errors.h"

#include <QCoreApplication>

namespace zettlix {

void AppException(QObject*, const std::exception& e)
{
    Application* app = Application::instance();
    if (!app)
        return;
    app->cursor().set(Cursor::Default);
    const auto* engineError = dynamic_cast<const EDBEngineError*>(&e);
    // One box per outage: every command that meets it later says so in the status line.
    if (engineError && engineError->repeatsOutage()) {
        app->setHint(engineError->message());
        return;
    }
    // Only the first engine error decides, and the list may be empty.
    if (engineError && !engineError->errors().isEmpty() &&
        engineError->errors().front().errorCode == EngineErrorCode::KeyViolation) {
        app->messageBox(
            QCoreApplication::translate("AppException", "Dieser Datensatz ist schon vorhanden !"),
            QCoreApplication::translate("AppException", "Fehler ..."),
            MessageFlags::Ok | MessageFlags::IconInformation);
        return;
    }
    app->showException(e);
}

} // namespace zettlix
