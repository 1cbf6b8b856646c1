#pragma once

#include <platform/ui/Canvas.h>
#include <platform/ui/Label.h>

// A label that is a link while it holds a URL: blue and underlined, darker under the pointer, lighter
// while pressed; the URL opens (platform::Desktop::OpenURL) on a release strictly inside.
class LinkText : public platform::Label
{
    Q_OBJECT

public:
    explicit LinkText(QWidget *parent = nullptr);

    QString sURL() const { return msURL; }
    void setSURL(const QString &url);

protected:
    void Open() override;
    void MouseEnter() override;
    void MouseExit() override;
    bool MouseDown(int x, int y) override;
    void MouseUp(int x, int y) override;

private:
    bool hasURL() const { return !msURL.isEmpty(); }
    QString msURL;
};

// A label showing "count/max" (the separator can change).
class cLabelCounter : public platform::Label
{
    Q_OBJECT

public:
    explicit cLabelCounter(QWidget *parent = nullptr);

    QString seperatorMark = QStringLiteral("/");
    int currentCount() const { return mcurrentCount; }
    void setCurrentCount(int count);
    int Max() const { return mMax; }
    void setMax(int max);
    // Counts one up; the argument is not used.
    void Add(int);
    void update();

private:
    int mMax = 0;
    int mcurrentCount = 0;
};

// One line of text shortened in the middle with "..." when it is wider than the canvas; the full text
// is its help tag.
class cCondensesLabel : public platform::Canvas
{
    Q_OBJECT

public:
    explicit cCondensesLabel(QWidget *parent = nullptr);

    QString textFont = QStringLiteral("smallSystem");
    int textSize = 0;
    QString Text() const { return mText; }
    void setText(const QString &text);

protected:
    void Paint(platform::Graphics &g) override;

private:
    QString mText;
    QString m_shown; // the shortened text for m_shownFor
    QString m_shownFor;
};
