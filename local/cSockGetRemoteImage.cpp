/*
 * Downloads one picture and sends the receiver either the decoded image or an error code. GetImage
 * starts the request, and PageReceived either issues a further request for a redirect or decodes
 * the body. Results pass through report(), which does nothing once myMessage is null; that is how
 * the authentication callbacks silence the reply that follows them.
 */
#include "cSockGetRemoteImage.h"

#include <foundation/mURLs.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>

#include <QBuffer>
#include <QImageReader>

cSockGetRemoteImage::cSockGetRemoteImage()
{
    SetMaximumBodySize(kMaximumBody);
    SetIdleTimeout(kTimeOutMs);
}

void cSockGetRemoteImage::GetImage(const QString &url, messenger *receiver)
{
    myMessage = receiver;
    m_url = url;
    // Reset here and not per request, because following a redirect also calls Get.
    m_redirects = 0;
    Get(url, kTimeOutMs);
}

QImage cSockGetRemoteImage::decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Must be set before read(), which applies it while decoding.
    reader.setAllocationLimit(kAllocationLimitMB);
    return reader.read();
}

void cSockGetRemoteImage::report(const QString &name, const QVariant &value)
{
    if (myMessage)
        myMessage->SendMessage(name, value);
}

void cSockGetRemoteImage::Error(int code)
{
    report(QString(MessageNames::kError), code);
}

bool cSockGetRemoteImage::Event_AuthenticationRequired(const QString &, const platform::InternetHeaders &, QString &,
                                                       QString &)
{
    report(QString(MessageNames::kError), -2);
    myMessage = nullptr; // the 401 reply that follows is not reported again
    return false;
}

bool cSockGetRemoteImage::Event_ProxyAuthenticationRequired(const QString &, const platform::InternetHeaders &,
                                                            QString &, QString &)
{
    report(QString(MessageNames::kError), -1);
    // Keeps the reply that follows from being reported a second time.
    myMessage = nullptr;
    return false;
}

void cSockGetRemoteImage::TimedOut()
{
    report(QString(MessageNames::kError), -4);
    TimeOutSocket::TimedOut();
}

void cSockGetRemoteImage::PageReceived(const QString &, int httpStatus, const platform::InternetHeaders &headers,
                                       const QByteArray &content)
{
    if (!myMessage)
        return;
    if (httpStatus == 301 || httpStatus == 302) {
        // Counted before the test: the tenth redirect is followed, the eleventh is reported with
        // its own status, 301 or 302.
        if (++m_redirects > kMaximumRedirects) {
            report(QString(MessageNames::kError), httpStatus);
            return;
        }
        QString location = headers.Value(QStringLiteral("location"));
        if (!mURLs::isFullURL(location))
            location = mURLs::ResolveRelativeURL(location, m_url);
        // Moves on with each hop, so the next relative Location resolves against the address that
        // sent it.
        m_url = location;
        Get(location, kTimeOutMs);
        return;
    }
    if (httpStatus >= 400) {
        report(QString(MessageNames::kError), httpStatus);
        return;
    }
    const QImage picture = decode(content);
    if (picture.isNull())
        report(QString(MessageNames::kError), -3);
    else
        report(QString(MessageNames::kGotImage), picture);
}
