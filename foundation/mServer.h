#pragma once

#include <QString>

// Texts for socket error codes, the HTTP statuses that callers treat as failures, and the code
// 10002 (excluded by a site-profile filter). Each constant is looked up under "mServer.<name>".
namespace mServer {

QString kDomainForAddressNotFoundMakeSureYourServerAddressIsCorrectAndThatYouAreConnectedToTheIntenet(const QString &language = QString());
QString kErrorOpeningConnection(const QString &language = QString());
QString kConnectionDropped(const QString &language = QString());
QString kAddressInUse(const QString &language = QString());
QString kCouldNotInitializeDriversMakeSureOpenTransportIsInstalledAndUpToDate(const QString &language = QString());
QString kInvalidPortSpecifiedMakeSureYouHaveThePrivilagesToBindIt(const QString &language = QString());
QString kError22CouldNotConnectToServerCheckServerAddressAndTryAgain(const QString &language = QString());
QString kTheUrlHasBeenMovedPermanentlyToANewLocation(const QString &language = QString());
QString kTheUrlHasBeenMovedTemporarilyToANewLocation(const QString &language = QString());
QString kTheRequestedUrlCouldNotBeFound(const QString &language = QString());
QString kYouDoNotHaveAuthorizationToAccessThisUrl(const QString &language = QString());
QString kInternalServerErrorTheServerEncounteredAnUnexpectedConditionWhichPreventedItFromFulfillingTheRequest(const QString &language = QString());
QString kExcludedByFilter(const QString &language = QString());

// The text for `code`: a socket error, an HTTP status or 10002 from the table; any other code as
// its decimal number ("-1", "401").
QString ReturnSocketError(int code);
// A few words for a socket error code (HTTPSocket's), short enough for a list cell ("Could not connect");
// any other code as "Error: " and its number.
QString SocketErrorWords(int code);

} // namespace mServer
