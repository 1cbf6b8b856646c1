#pragma once

#include <QString>

class QWidget;

// The question asked before something of the user's is removed for good. "No" is the default button and
// answers Escape too, so only a deliberate "Yes" removes anything.
namespace DeleteQuestion {

// True only when the user chose yesCaption; a caution box modal within parent.
bool Ask(const QString &message, const QString &explanation, const QString &noCaption, const QString &yesCaption,
         QWidget *parent);

} // namespace DeleteQuestion
