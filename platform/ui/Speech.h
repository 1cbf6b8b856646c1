#pragma once

#include <QString>

#include <functional>

namespace platform::Speech {

// Whether text can be spoken: Qt TextToSpeech has an engine on this system (speech-dispatcher, flite),
// or a test installed a speaker. Asked once; the Speech menu items are enabled only when it holds.
bool Available();
// Speaks the text, cutting off what is being spoken; an empty text only stops.
void Speak(const QString &text);
void Stop();

// Replaces the engine (tests record what would be spoken); empty restores it.
void setSpeakerForTests(std::function<void(const QString &text)> speaker);

} // namespace platform::Speech
