#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Keeps a top-level window's frame in the settings under a key: "<key>_Left" and "_Top" (the frame's
// place), "_Width", "_Height" (the height below `contentTop`, the bars above the content) and
// "_Maximized". `restore` puts the stored frame back as the window opens; from then on every move,
// resize and maximising is stored, so a quit with the window still open keeps its frame too (the
// settings are saved at quit), and so is the frame as the window closes. A place that no screen shows
// any more is not restored, only the size.
// A child of its window, which it watches.
class FrameKeeper final : public QObject
{
    Q_OBJECT

public:
    // defaultSize (content height) stands in for a size the settings lack while they hold a place.
    FrameKeeper(QWidget *window, QString key, std::function<int()> contentTop = {}, QSize defaultSize = {});

    // Puts the stored frame back; when it was maximised the window is maximised too, and the answer is
    // the normal geometry (the content's) it returns to.
    std::optional<QRect> restore();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString key(const char *part) const;
    // The normal (not maximised) frame stored last; an empty rectangle when none is.
    QRect storedNormalFrame() const;
    int inset() const;
    void store();

    QWidget *const m_window;
    const QString m_key;
    const std::function<int()> m_contentTop;
    const QSize m_defaultSize;
    bool m_restored = false; // nothing is stored before the stored frame is back
};
