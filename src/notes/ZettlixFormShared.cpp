#include "ZettlixFormShared.h"

#include "Application.h"
#include "TAenderungThread.h"
#include "TaskMainForm.h"

namespace zettlix::zettlixform {

Application& app()
{
    return *Application::instance();
}

void ignoreNextChange()
{
    if (TaskMainForm && TaskMainForm->Watcher())
        TaskMainForm->Watcher()->SetIgnoreNextChange(true);
}

} // namespace zettlix::zettlixform
