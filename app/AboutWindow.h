#pragma once

#include <platform/ui/Window.h>

#include <QPointer>

class QTextEdit;
class cAppIcon;
namespace platform {
class Label;
}

// The About box: icon, name, version and notice; with credits, a text area between version and notice
// whose text may carry simple formatting tags. One instance; closing destroys it.
class AboutWindow final : public platform::Window
{
    Q_OBJECT

public:
    // The open window, or a new one (laid out by Show).
    static AboutWindow *instance();
    static AboutWindow *existing();

    // Lays the window out with or without credits, then shows it and brings it to the front.
    void Show(bool useCredits);

    QTextEdit *EditAppCredits() const { return m_credits; }
    platform::Label *StatAppName() const { return m_name; }
    platform::Label *StatAppVersion() const { return m_version; }
    platform::Label *StatAppCopyright() const { return m_copyright; }
    cAppIcon *cAppIcon1() const { return m_icon; }

    // Puts text into the credits area; with interpretTags, the tags b, /b, i, /i, font "N" and /font
    // (letter case ignored) style the text from their place to its end and are removed, other tags are
    // only removed. A "<" that no ">" follows ends the interpreting: the rest stays as it stands.
    static void SetCreditsFieldText(QTextEdit &area, const QString &text, bool interpretTags);
    void SetCreditsFieldText(const QString &text, bool interpretTags) { SetCreditsFieldText(*m_credits, text, interpretTags); }

    // The credits the credits layout shows (localisable).
    static QString kAppCredits(const QString &language = {});
    // The fixed notice, a build setting.
    static QString Notice();

    bool UseCredits() const { return m_useCredits; }

protected:
    void SetupWindow();

private:
    AboutWindow();
    void _CreateControls0();
    bool _FileClose_Action();
    bool _FileCloseWindow_Action();

    bool m_useCredits = false;
    cAppIcon *m_icon = nullptr;
    platform::Label *m_name = nullptr;
    platform::Label *m_version = nullptr;
    QTextEdit *m_credits = nullptr;
    platform::Label *m_copyright = nullptr;
};
