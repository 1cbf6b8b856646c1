#pragma once

#include "mGraphics.h"

#include <QVariant>

#include <memory>
#include <vector>

// One segment of the segmented bar: a label (isText), a separator ("-"), a flexible space or a button
// (plain, Toggle or Sticky; Popup adds a down triangle and asks the owner for its menu).
class GradientButton
{
public:
    explicit GradientButton(const QString &caption);

    QColor TextColorNormal = QColor(0x4D, 0x4D, 0x4D);
    QColor TextColorDisabled = Qt::black;
    QColor TextColorOver = Qt::black;
    QColor TextColorDown = Qt::black;
    int ButtonWidth = 0;
    bool Toggle = false;
    int State = 0; // 0 normal, 1 hover look, 2 pressed
    QVariant Tag;
    bool Disabled = false;
    bool Sticky = false;
    bool isText = false;
    bool IsFlexSpace = false;
    bool IsAquaButton = false;
    bool Popup = false;

    void Image(platform::Graphics &g, int x);
    void SetCaption(const QString &caption);
    QString GetCaption() const { return m_caption; }
    void setPressed(bool pressed);
    bool Pressed() const { return State == 2; }
    void MouseUp();
    bool Value() const { return State == 2; }
    void setValue(int state) { State = state; }
    void SetTextSizeAndFont(int size, const QString &font);

private:
    QString m_caption;
    int CaptionWidth = 0;
    int TextSize = 0;
    QString TextFont = QStringLiteral("System");
};

// The six shared pictures of the grey segment look, loaded once by the first bar that opens.
namespace GradientButtonModule {
void LoadPictures();
} // namespace GradientButtonModule

// The segmented bar: segments laid out from x = 10 on a cached gradient; hover, press and release.
// ButtonAction (ShowPopup for a popup segment) needs the press and the release on the same segment.
class GradientCanvas : public DoubleBufferCanvas
{
    Q_OBJECT

public:
    explicit GradientCanvas(QWidget *parent = nullptr);

    QColor StartColor;
    QColor EndColor;
    QColor TopColor;
    int TextSize = 12;
    QString TextFont = QStringLiteral("System");

    void AddButton(std::shared_ptr<GradientButton> segment);
    void RedrawBar(platform::Graphics &g);
    int IsOnButton(int x, int y) const;
    GradientButton *Button(int index) const;
    void Pressbutton(int index);
    void setValue(int index, bool pressed);
    int Count() const { return static_cast<int>(Buttons.size()); }
    GradientButton *GetButtonByTag(const QString &tag) const;
    // -1 when no segment has the tag.
    int GetButtonIndexByTag(const QString &tag) const;
    QString GetSelectedButtonCaption() const;

    std::function<void(GradientButton &segment, int index)> onButtonAction;
    std::function<void(GradientButton &segment)> onShowPopup;

protected:
    virtual void ButtonAction(GradientButton &segment, int index);
    virtual void ShowPopup(GradientButton &segment);
    void Open() override;
    void Paint(platform::Graphics &g) override;
    void MouseMove(int x, int y) override;
    void MouseExit() override;
    bool MouseDown(int x, int y) override;
    void MouseUp(int x, int y) override;

private:
    int GetTotalWidthOfButtonsFromButton(int index) const;

    std::vector<std::shared_ptr<GradientButton>> Buttons;
    int ButtonOver = -1;
    int ButtonDown = 0;
    std::unique_ptr<platform::Picture> backpic;
};
