#pragma once

#include <platform/Timer.h>
#include <platform/ui/Canvas.h>
#include <platform/ui/Picture.h>

#include <QColor>
#include <QStaticText>

#include <memory>

// The start window's tile: a translucent dark rounded rectangle with a big icon, a bold header and a
// wrapped description. Darker under the pointer and while pressed; fades back to rest over about half
// a second (45 ms steps) when the pointer leaves. Action: pressed and released strictly inside.
class cBeginButton : public platform::Canvas
{
    Q_OBJECT

public:
    explicit cBeginButton(QWidget *parent = nullptr);
    ~cBeginButton() override;

    std::shared_ptr<platform::Picture> iconNormal; // kept for the owner, never drawn
    QString header;
    QString Description;
    float retinaScaleFactor = 0;
    bool isDown = false;
    QColor TextColor = QColor(0xFF, 0xFF, 0xFF);
    QColor ShadowTextColor = QColor(0, 0, 0);
    QString descriptionTextFont = QStringLiteral("System");
    int descriptionTextSize = 0;
    bool descriptionBold = false;
    QColor textColorPushed = QColor(0xFF, 0xFF, 0xFF);
    QColor textShadowColorPush = QColor(0, 0, 0);
    bool headerHasShadow = true;
    bool descriptionHasShadow = true;
    int StartTransparency = 230;

    // The icon at double resolution, drawn at half its pixel size; its darkened copy shows while pressed.
    std::shared_ptr<platform::Picture> iconRetina() const { return miconRetina; }
    void setIconRetina(const std::shared_ptr<platform::Picture> &picture);
    bool isOver() const { return misOver; }
    void setIsOver(bool over);

    int GetTextHeight();
    void NeedsUpdate() { update(); }
    // The fade timer (made at open; nil before).
    platform::Timer *fader() const { return m_TMRFader.get(); }

    std::function<void()> onAction;

protected:
    virtual void Action();
    virtual void DoFade(platform::Timer &timer);

    void Open() override;
    void Close() override;
    void Paint(platform::Graphics &g) override;
    void MouseEnter() override;
    void MouseExit() override;
    bool MouseDown(int x, int y) override;
    void MouseDrag(int x, int y) override;
    void MouseUp(int x, int y) override;
    void closeEvent(QCloseEvent *event) override;

    bool WasDown = false;
    double fadeAmount = 1.0;
    std::unique_ptr<platform::Timer> m_TMRFader;

private:
    // The icon darkened for the pressed tile.
    const std::shared_ptr<platform::Picture> &pressedIcon();

    std::shared_ptr<platform::Picture> miconRetina;
    std::shared_ptr<platform::Picture> iconRetinaDown;
    bool misOver = false;
    int AllTextHeight = 0;
    // Laid-out texts, made again only when a text, its font or its wrap width changes.
    struct Laid
    {
        QString text;
        QFont font;
        int wrap = -1;
        QStaticText layout;
        int height = 0;
    };
    const Laid &laidOut(Laid &cache, const QString &text, const QFont &font, int wrap);
    Laid m_header;
    Laid m_description;
};
