#pragma once

#include <foundation/messenger.h>
#include <platform/Timer.h>
#include <platform/ui/Canvas.h>

#include <QImage>
#include <QList>

#include <memory>

class cSockGetRemoteImage;

// The spinner's 50 ms tick: "update-state" to its owner.
class cTMRLoading final : public platform::Timer
{
public:
    messenger *m = nullptr;
    void SetOwner(messenger *owner) { m = owner; }

protected:
    void Action() override;
};

// The image preview: one picture scaled down to fit and centred, "No Picture" without one, and a
// 24-frame spinner while a picture is fetched. The fetch is asynchronous (no nested event loop); a
// fetch that a newer one superseded is dropped when its reply comes.
class cPreviewCanvas final : public platform::Canvas, public messenger
{
    Q_OBJECT

public:
    explicit cPreviewCanvas(QWidget *parent = nullptr);
    ~cPreviewCanvas() override;

    void SetPicture(const QImage &picture); // a null image: none
    const QImage &thePicture() const { return m_picture; }
    void GetRemoteImage(const QString &url);
    bool SendMessage(const QString &name, const QVariant &value) override;
    void DrawAnimation();

    int State() const { return m_state; }
    bool fetching() const { return m_timer != nullptr; }
    cTMRLoading *spinnerTimer() const { return m_timer.get(); }
    // Where a picture of that size is drawn in a canvas of that size.
    static QRect PictureRect(QSize picture, QSize canvas);

protected:
    void Paint(platform::Graphics &g) override;

private:
    void loadFrames();

    QImage m_picture;
    QList<QImage> pProgressWheel;
    int m_state = 0;
    std::unique_ptr<cTMRLoading> m_timer;
    std::unique_ptr<cSockGetRemoteImage> m_socket;
    messenger *m_reply = nullptr; // the current fetch's receiver, owned with its socket
    quint64 m_fetch = 0;
};
