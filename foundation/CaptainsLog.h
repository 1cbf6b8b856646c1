#pragma once

#include <QString>
#include <QStringList>

class icLog;

// An in-memory list of log lines, oldest first and never trimmed, each also handed to the
// registered receiver. Main thread and workers under the cooperative lock; a small mutex guards it.
namespace CaptainsLog {

void Add(const QString &text);

// The receiver is not owned; pass nullptr before it goes away.
void setLogger(icLog *logger);
icLog *logger();

QStringList lines();

} // namespace CaptainsLog
