/*
 * Runs the notes window over its data module and passes outside requests on to it. Open blocks
 * until the window closes, so the other methods reach it only during that time; they do nothing
 * while ZettlixForm is null.
 */
#include "TZettlixFormProvider.h"

#include "NotizDataModule.h"
#include "Session.h"
#include "TZettlixForm.h"
#include "TaskMainForm.h"

namespace zettlix {

void TZettlixFormProvider::Open(TTaskMainForm& owner)
{
    // The window goes before the module, whatever happens.
    auto module = std::make_unique<TNotizDataModule>(Session::forAlias(QStringLiteral("Zettlix")),
                                                     owner.CurrentUserName());
    auto form = std::make_unique<TZettlixForm>();
    form->ShowModal();
    form.reset();
    module.reset();
}

void TZettlixFormProvider::Focus()
{
    if (!ZettlixForm)
        return;
    if (ZettlixForm->isMinimized())
        ZettlixForm->showNormal();
    ZettlixForm->raise();
    ZettlixForm->activateWindow();
}

void TZettlixFormProvider::EndUnasked()
{
    if (ZettlixForm)
        ZettlixForm->EndUnasked();
}

void TZettlixFormProvider::LastWords()
{
    if (!ZettlixForm)
        return;
    // The draft comes before the settings, so failing settings cannot cost typed words.
    ZettlixForm->KeepDraft();
    ZettlixForm->WriteSettings();
}

} // namespace zettlix
