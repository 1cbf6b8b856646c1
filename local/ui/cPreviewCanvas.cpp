/*
 * Fetches a remote image without blocking, animates a spinner while waiting and then draws the
 * result fitted to the canvas. GetRemoteImage starts a socket and a 50 ms timer; each tick comes
 * back through SendMessage, moves m_state on and asks for a repaint. The image or the error
 * arrives through a FetchReply, which lets it pass only while its fetch number is the current one.
 * SetPicture then stops the timer, and Paint chooses picture, text or wheel frame from m_picture
 * and m_state.
 */
#include "cPreviewCanvas.h"

#include <foundation/Resources.h>
#include <foundation/messagenames.h>
#include <local/cSockGetRemoteImage.h>
#include <platform/ui/Graphics.h>

#include <QPainter>

void cTMRLoading::Action()
{
    if (m)
        m->SendMessage(QString(MessageNames::kUpdateState), 0);
}

namespace {
// Passes one fetch's outcome on while that fetch is still the canvas's current one.
class FetchReply final : public messenger
{
public:
    FetchReply(cPreviewCanvas &canvas, const quint64 &current, quint64 fetch)
        : m_canvas(canvas), m_current(current), m_fetch(fetch)
    {
    }
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        if (m_fetch != m_current)
            return false; // superseded: a newer fetch owns the picture
        return m_canvas.SendMessage(name, value);
    }

private:
    cPreviewCanvas &m_canvas;
    // Refers to the canvas's live counter, while m_fetch is a copy: after a second GetRemoteImage
    // the first reply compares 1 with 2 and drops its message.
    const quint64 &m_current;
    quint64 m_fetch;
};
}

cPreviewCanvas::cPreviewCanvas(QWidget *parent) : platform::Canvas(parent)
{
    loadFrames();
}

cPreviewCanvas::~cPreviewCanvas()
{
    if (m_socket)
        m_socket->CloseZorp();
}

void cPreviewCanvas::loadFrames()
{
    // A missing frame is replaced by a transparent one, so the list has 24 entries and Paint can
    // index it by m_state - 1.
    for (int n = 0; n < 24; ++n) {
        QImage frame = Resources::GetTiffPicture(QStringLiteral("ABIndeterminateSpinner-%1.tiff").arg(n));
        if (frame.isNull()) {
            frame = QImage(32, 32, QImage::Format_ARGB32);
            frame.fill(Qt::transparent);
        }
        pProgressWheel << frame;
    }
}

// Picture 640x480 in canvas 320x294: the ratios are 2 and 1.63, the larger wins, and 320x240 is
// drawn at (0, 27). A picture that already fits keeps its size.
QRect cPreviewCanvas::PictureRect(QSize picture, QSize canvas)
{
    double w = picture.width();
    double h = picture.height();
    const double rw = w / canvas.width();
    const double rh = h / canvas.height();
    const double ratio = std::max(rw, rh);
    if (ratio > 1) {
        w = std::floor(w / ratio);
        h = std::floor(h / ratio);
    }
    const int iw = static_cast<int>(w);
    const int ih = static_cast<int>(h);
    return QRect((canvas.width() - iw) / 2, (canvas.height() - ih) / 2, iw, ih);
}

void cPreviewCanvas::Paint(platform::Graphics &g)
{
    const int W = g.Width();
    const int H = g.Height();
    g.setForeColor(palette().color(QPalette::Window));
    g.FillRect(0, 0, W, H);
    if (!m_picture.isNull()) {
        m_state = 0;
        const QRect r = PictureRect(m_picture.size(), QSize(W, H));
        g.DrawImage(m_picture, r.x(), r.y(), r.width(), r.height());
        return;
    }
    if (m_state < 1) {
        g.setForeColor(Qt::white);
        g.FillRect(0, 0, W, H);
        g.setForeColor(Qt::black);
        g.setTextFont(QStringLiteral("System"));
        g.setTextSize(0);
        const QString text = QStringLiteral("No Picture");
        const int x = static_cast<int>((W - g.StringWidth(text)) / 2);
        const int y = (H - g.TextHeight()) / 2 + g.TextAscent();
        g.DrawString(text, x, y);
        return;
    }
    if (m_state > 24)
        m_state = 1;
    const QImage &frame = pProgressWheel[m_state - 1];
    // Frames are drawn at their own size in points.
    const QSize size = frame.deviceIndependentSize().toSize();
    g.DrawImage(frame, (W - size.width()) / 2, (H - size.height()) / 2, size.width(), size.height());
}

void cPreviewCanvas::SetPicture(const QImage &picture)
{
    if (m_timer) {
        m_timer->setMode(platform::Timer::ModeOff);
        m_timer->m = nullptr;
        m_timer.reset();
    }
    m_state = 0;
    m_picture = picture;
    update();
}

void cPreviewCanvas::DrawAnimation()
{
    ++m_state;
    if (m_state > 24)
        m_state = 1;
    update();
}

void cPreviewCanvas::GetRemoteImage(const QString &url)
{
    // The superseded fetch goes silent at once; its socket may be the one whose handler is running,
    // so it is freed once that handler has returned.
    if (m_socket) {
        m_socket->CloseZorp();
        m_socket.release()->deleteLater();
    }
    ++m_fetch;
    auto reply = std::make_shared<FetchReply>(*this, m_fetch, m_fetch);
    m_socket = std::make_unique<cSockGetRemoteImage>();
    // The receiver lives as long as its socket.
    connect(m_socket.get(), &QObject::destroyed, this, [reply] {});
    m_reply = reply.get();
    // A null picture is what lets Paint get past its first branch; the old one would hide the
    // spinner.
    m_picture = QImage();
    m_timer = std::make_unique<cTMRLoading>();
    m_timer->SetOwner(this);
    m_timer->setPeriod(50);
    m_timer->setMode(platform::Timer::ModeMultiple);
    // Asked for last, when the timer already runs: a reply that came during this call would still
    // find it and stop it through SetPicture.
    m_socket->GetImage(url, m_reply);
}

bool cPreviewCanvas::SendMessage(const QString &name, const QVariant &value)
{
    if (MessageNames::matches(name, MessageNames::kGotImage))
        SetPicture(value.value<QImage>());
    else if (MessageNames::matches(name, MessageNames::kError))
        SetPicture(QImage());
    else if (MessageNames::matches(name, MessageNames::kUpdateState))
        DrawAnimation();
    return false;
}
