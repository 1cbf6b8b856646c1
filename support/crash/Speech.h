#pragma once

#include <QString>

#include <functional>

// Speaking text aloud (the undo controls' Speech commands) behind a seam: by default Qt TextToSpeech
// when the build has it, else nothing; a test installs its own speaker and hears what was asked.
namespace Speech {

// `interrupt`: cut off whatever is being spoken first.
using Speaker = std::function<void(const QString &text, bool interrupt)>;
void setSpeaker(Speaker speaker); // empty: the default
void Speak(const QString &text, bool interrupt);

} // namespace Speech
