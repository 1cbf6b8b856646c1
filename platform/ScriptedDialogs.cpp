/*
 * Routes dialog requests to respond(), which records each one and pairs it with the oldest queued
 * response. The answer() overloads fill that queue and do not wait for a dialog, so a response has
 * to be queued before the dialog it is meant for. One mutex guards both queue and record.
 */
#include "ScriptedDialogs.h"

namespace platform {

ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::setTestResponder([this](const Dialogs::Request &request) { return respond(request); });
}

ScriptedDialogs::~ScriptedDialogs()
{
    // The responder captures a bare `this`, so it is cleared before the members it uses are
    // destroyed.
    Dialogs::setTestResponder({});
}

void ScriptedDialogs::answer(Dialogs::Button button)
{
    Dialogs::Response response;
    response.button = button;
    // The mutex is not recursive: the overload called here takes it, so this one must not hold it.
    answer(response);
}

void ScriptedDialogs::answer(const FolderItem &item)
{
    Dialogs::Response response;
    response.item = item;
    answer(response);
}

void ScriptedDialogs::answer(const Dialogs::Response &response)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(response);
}

QList<Dialogs::Request> ScriptedDialogs::requests() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int ScriptedDialogs::count() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

Dialogs::Request ScriptedDialogs::last() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.isEmpty() ? Dialogs::Request() : m_requests.last();
}

Dialogs::Response ScriptedDialogs::respond(const Dialogs::Request &request)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.append(request);
    if (!m_answers.empty()) {
        // Taken in order, whatever the request's kind: with one response queued and two message
        // boxes shown, the first gets it and the second falls to the default below.
        Dialogs::Response response = m_answers.front();
        m_answers.pop_front();
        return response;
    }
    Dialogs::Response response;
    if (request.kind == Dialogs::Kind::Message)
        response.button = Dialogs::Button::Action;
    return response;
}

} // namespace platform
