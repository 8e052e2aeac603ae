/*
 * Builds a box without a parent, whose layout takes over label and control; the caller has to
 * place it.
 */
#include "LabelledBox.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zettlix {

QWidget* labelledBox(const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption);
    label->setBuddy(control);
    // "&Notizen" is spoken as "Notizen", without the mnemonic's marker.
    control->setAccessibleName(QString(caption).remove(u'&'));
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(control);
    return box;
}

} // namespace zettlix
