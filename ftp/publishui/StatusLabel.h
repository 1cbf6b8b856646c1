#pragma once

// The publishing window's status line: plain text (a server's reply is never read as markup) that always
// shows whole in its place. Lines break at word boundaries, and inside a word (a long remote path) only
// where the word is wider than a line; a text taller than the label is drawn in a smaller font, down to
// kSmallestPixels, and past that its last line ends with an ellipsis and the whole text is the tool tip.

#include <platform/ui/Label.h>

class StatusLabel final : public platform::Label
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget *parent = nullptr);

    static constexpr int kSmallestPixels = 9;

    // The font size the text is drawn in now (the label's own when it fits).
    int DrawnPixels() const;
    // Whether the whole text shows (else the last line is elided and the tool tip has it all).
    bool ShowsAll() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Fit {
        int pixels = 0;
        bool whole = true;
    };
    // The height the text takes at `pixels` in the label's width.
    qreal heightAt(int pixels) const;
    Fit fit() const;
    void refit() const;

    // The fit, made again when the text, the size or the font changed since.
    mutable QString m_fitted;
    mutable QSize m_fittedSize;
    mutable Fit m_fit;
};
