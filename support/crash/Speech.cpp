#include "Speech.h"

#ifdef ORVANTA_TEXT_TO_SPEECH
#include <QTextToSpeech>
#endif

#include <QCoreApplication>

#include <memory>

namespace Speech {

namespace {

Speaker &installed()
{
    static Speaker speaker;
    return speaker;
}

void speakWithSystem(const QString &text, bool interrupt)
{
#ifdef ORVANTA_TEXT_TO_SPEECH
    // Made on first use and owned by the application object, so it goes before the application does.
    static QTextToSpeech *engine = new QTextToSpeech(QCoreApplication::instance());
    if (interrupt)
        engine->stop();
    engine->say(text);
#else
    (void)text;
    (void)interrupt;
#endif
}

} // namespace

void setSpeaker(Speaker speaker)
{
    installed() = std::move(speaker);
}

void Speak(const QString &text, bool interrupt)
{
    if (installed())
        installed()(text, interrupt);
    else
        speakWithSystem(text, interrupt);
}

} // namespace Speech
