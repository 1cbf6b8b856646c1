#include "DeleteQuestion.h"

#include <platform/Dialogs.h>

namespace DeleteQuestion {

bool Ask(const QString &message, const QString &explanation, const QString &noCaption, const QString &yesCaption,
         QWidget *parent)
{
    platform::Dialogs::Request question;
    question.message = message;
    question.explanation = explanation;
    question.icon = platform::Dialogs::Icon::Caution;
    question.actionCaption = noCaption;
    question.alternateCaption = yesCaption;
    question.escapeIsAction = true;
    question.parent = parent;
    return platform::Dialogs::ask(question).button == platform::Dialogs::Button::Alternate;
}

} // namespace DeleteQuestion
