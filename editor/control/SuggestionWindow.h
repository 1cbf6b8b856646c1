#pragma once

#include <platform/Timer.h>

#include <QListWidget>
#include <QMetaType>
#include <QStringList>
#include <QWidget>

#include <memory>

// What an owner answers for autocomplete: the candidates and their longest common prefix; the control
// fills in the word it asked for and that word's last dotted component.
struct AutocompleteOptions
{
    QString Prefix;
    QString LongestCommonPrefix;
    QStringList Options;
    QString CurrentPathComponent;
};
using AutocompleteOptionsPtr = std::shared_ptr<AutocompleteOptions>;
Q_DECLARE_METATYPE(AutocompleteOptionsPtr)

class SuggestionList;

// The autocomplete popup: a frameless list that talks to its editor only through the message centre,
// with itself as type and sender: kind 1 cancelled (Info 2: give the editor the focus), 2 options wanted
// (the editor adds Info 3), 3 a typed key (Info 2), 4 an option chosen (Info 2). It gives one result, then
// closes itself 10 ms later.
class SuggestionWindow : public QWidget
{
public:
    enum : int { KindCancelled = 1, KindOptionsWanted = 2, KindTypedKey = 3, KindChosen = 4 };

    SuggestionWindow();
    ~SuggestionWindow() override;

    void show(int x, int y);
    void loadSuggestions(const QStringList &options);
    QListWidget &optionList();
    bool answered() const { return m_optionSubmitted; }

    // The list's key handling, by the framework's key codes; true: the key is used up.
    bool optionListKeyDown(const QString &key);
    void submit(const QString &text);
    void cancel(bool refocus);

private:
    AutocompleteOptionsPtr askOptions();
    void send(int kind, const QVariant &info2 = {});

    std::unique_ptr<SuggestionList> m_list;
    std::shared_ptr<class Message> m_lastReply;
    platform::Timer m_closeTimer;
    bool m_optionSubmitted = false;
};
