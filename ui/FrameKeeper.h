#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Keeps a top-level window's frame in the settings under a key: "<key>_Left" and "_Top" (the frame's
// place, title bar included), "_Width", "_Height" (the content's size, the height below `contentTop`,
// the bars above the content) and "_Maximized". The four numbers are always the normal frame, the one a
// maximised window returns to. `restore` puts the stored frame back as the window is first shown; from
// then on every move, resize and maximising is stored, so a quit with the window still open keeps its
// frame too (the settings are saved at quit), and so is the frame as the window closes. A place that no
// screen shows any more is not restored, only the size.
// A second window of the kind (the same key) opened while one is on the screen does not land on it: where
// it would stand where one of them stands, or has no place stored, it is cascaded a title bar's height
// right of and below the frontmost one, back at the screen's corner where that would leave the screen.
// A stored frame that does not fit in the available area of the screen showing most of it (larger than
// that area, or reaching past it) is fitted into it as the window opens: shrunk to the area where larger,
// then moved in. Before the window is framed its frame's margins are taken from another framed window
// (none where there is none), so the fit is checked again once the manager has framed the window.
// A child of its window, which it watches.
class FrameKeeper final : public QObject
{
    Q_OBJECT

public:
    // defaultSize (content height) stands in for a size the settings lack while they hold a place.
    FrameKeeper(QWidget *window, QString key, std::function<int()> contentTop = {}, QSize defaultSize = {});

    // Puts the stored frame back, best before the window's native window exists (its first showing):
    // only then does Qt take a place as the frame's. When it was maximised the window is maximised too,
    // and the answer is the normal frame it returns to (the frame's place, the window's size).
    std::optional<QRect> restore();
    bool restored() const { return m_restored; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Recorded
    {
        QRect frame; // the frame's place, the window's size
        qint64 at;   // ms of m_clock
    };

    QString key(const char *part) const;
    // The other shown windows whose frames are kept under the same key, front to back.
    QList<QWidget *> shownOfTheKind() const;
    // Moves the window off the place of another of its kind (see above); `placed`: a stored place was taken.
    void cascade(bool placed);
    // The normal (not maximised) frame stored last; an empty rectangle when none is.
    QRect storedNormalFrame() const;
    int inset() const;
    // The margins the manager's frame adds around the window (see above).
    QMargins expectedMargins() const;
    // Moves and resizes the window so that the frame (the frame's rectangle) fits its screen's available area.
    void fit(const QRect &frame);
    void store();
    void recordNormal(const QRect &frame);
    void forgetMaximising(const QRect &maximized);
    void writeNormal(const QRect &frame);

    QWidget *const m_window;
    const QString m_key;
    const std::function<int()> m_contentTop;
    const QSize m_defaultSize;
    bool m_restored = false; // nothing is stored before the stored frame is back
    QElapsedTimer m_clock;
    // The normal frames recorded in the last moments, oldest first, after the last one recorded before
    // them (never empty once restored): a window manager that maximises tells the new frame before the
    // new state, so the last of these may be the maximised frame, which is no normal one.
    QList<Recorded> m_recent;
    // The frame last seen maximised, while the window may still show it after it was asked back to normal,
    // and when the normal state came (ms of m_clock, -1 before).
    std::optional<QRect> m_maximizedFrame;
    qint64 m_normalAgainAt = -1;
    bool m_fitWhenFramed = false; // the fit waits for the frame's margins
};
