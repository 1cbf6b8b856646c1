#include "Speech.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextToSpeech>

namespace platform::Speech {

namespace {

std::function<void(const QString &)> &testSpeaker()
{
    static std::function<void(const QString &)> speaker;
    return speaker;
}

QTextToSpeech *engine()
{
    // Made on first use (loading the engine's plug-in costs time the start does not need), owned by the
    // application object so that it goes before the application does.
    static QPointer<QTextToSpeech> made;
    if (!made)
        made = new QTextToSpeech(QCoreApplication::instance());
    return made;
}

} // namespace

bool Available()
{
    if (testSpeaker())
        return true;
    static const bool any = !QTextToSpeech::availableEngines().isEmpty();
    return any;
}

void Speak(const QString &text)
{
    if (testSpeaker()) {
        testSpeaker()(text);
        return;
    }
    if (!Available())
        return;
    engine()->stop();
    if (!text.isEmpty())
        engine()->say(text);
}

void Stop()
{
    Speak(QString());
}

void setSpeakerForTests(std::function<void(const QString &text)> speaker)
{
    testSpeaker() = std::move(speaker);
}

} // namespace platform::Speech
