/*
 * Turns numeric failure codes into text for the user, in a long and a short form.
 * ReturnSocketError maps a code to one of the localized constants, which reach
 * platform::LocalizedText through a private lookup, while SocketErrorWords returns fixed English
 * words and bypasses the lookup. Both are plain switches without state. Their tables are separate,
 * so a code added to one is not known to the other.
 */
#include "mServer.h"

#include <platform/Localization.h>

namespace mServer {

namespace {

// Builds the key from the prefix and `name`, for example "mServer.kAddressInUse".
QString lookup(const char *name, const QString &defaultText, const QString &language)
{
    return platform::LocalizedText(QStringLiteral("mServer.") + QLatin1String(name), defaultText, language);
}

} // namespace

QString kDomainForAddressNotFoundMakeSureYourServerAddressIsCorrectAndThatYouAreConnectedToTheIntenet(const QString &language)
{
    // The key repeats the function's name letter by letter, and its spelling differs from the
    // default's in places. Rewording the default leaves the key alone; respelling the key would
    // ask for another entry.
    return lookup("kDomainForAddressNotFoundMakeSureYourServerAddressIsCorrectAndThatYouAreConnectedToTheIntenet",
                  QStringLiteral("Domain for address not found. Make sure your server address is correct and that you are connected to the Internet."),
                  language);
}

QString kErrorOpeningConnection(const QString &language)
{
    return lookup("kErrorOpeningConnection", QStringLiteral("Error opening connection."), language);
}

QString kConnectionDropped(const QString &language)
{
    return lookup("kConnectionDropped", QStringLiteral("Connection dropped."), language);
}

QString kAddressInUse(const QString &language)
{
    return lookup("kAddressInUse", QStringLiteral("Address in use."), language);
}

QString kCouldNotInitializeDriversMakeSureOpenTransportIsInstalledAndUpToDate(const QString &language)
{
    return lookup("kCouldNotInitializeDriversMakeSureOpenTransportIsInstalledAndUpToDate",
                  QStringLiteral("Could not initialize drivers. Make sure Open Transport is installed and up to date."),
                  language);
}

QString kInvalidPortSpecifiedMakeSureYouHaveThePrivilagesToBindIt(const QString &language)
{
    return lookup("kInvalidPortSpecifiedMakeSureYouHaveThePrivilagesToBindIt",
                  QStringLiteral("Invalid port specified. Make sure you have the privileges to bind it."),
                  language);
}

// The 22 in the name is the code that selects this text in ReturnSocketError; the text itself does
// not show the number.
QString kError22CouldNotConnectToServerCheckServerAddressAndTryAgain(const QString &language)
{
    return lookup("kError22CouldNotConnectToServerCheckServerAddressAndTryAgain",
                  QStringLiteral("Could not connect to server. Check server address and try again."),
                  language);
}

QString kTheUrlHasBeenMovedPermanentlyToANewLocation(const QString &language)
{
    return lookup("kTheUrlHasBeenMovedPermanentlyToANewLocation",
                  QStringLiteral("The url has been moved permanently to a new location."),
                  language);
}

QString kTheUrlHasBeenMovedTemporarilyToANewLocation(const QString &language)
{
    return lookup("kTheUrlHasBeenMovedTemporarilyToANewLocation",
                  QStringLiteral("The url has been moved temporarily to a new location."),
                  language);
}

QString kTheRequestedUrlCouldNotBeFound(const QString &language)
{
    return lookup("kTheRequestedUrlCouldNotBeFound",
                  QStringLiteral("The requested URL could not be found."),
                  language);
}

QString kYouDoNotHaveAuthorizationToAccessThisUrl(const QString &language)
{
    return lookup("kYouDoNotHaveAuthorizationToAccessThisUrl",
                  QStringLiteral("You do not have authorization to access this URL."),
                  language);
}

QString kInternalServerErrorTheServerEncounteredAnUnexpectedConditionWhichPreventedItFromFulfillingTheRequest(const QString &language)
{
    return lookup("kInternalServerErrorTheServerEncounteredAnUnexpectedConditionWhichPreventedItFromFulfillingTheRequest",
                  QStringLiteral("Internal server error. The server encountered an unexpected condition which prevented it from fulfilling the request."),
                  language);
}

QString kExcludedByFilter(const QString &language)
{
    return lookup("kExcludedByFilter", QStringLiteral("Excluded by filter"), language);
}

// Socket codes, HTTP statuses and 10002 share one number space here, which works because their
// values do not overlap. The constants are called without a language, so the text comes in the
// user's language and a caller cannot choose another.
QString ReturnSocketError(int code)
{
    switch (code) {
    case 103: return kDomainForAddressNotFoundMakeSureYourServerAddressIsCorrectAndThatYouAreConnectedToTheIntenet();
    case 101: return kErrorOpeningConnection();
    case 102: return kConnectionDropped();
    case 105: return kAddressInUse();
    case 100: return kCouldNotInitializeDriversMakeSureOpenTransportIsInstalledAndUpToDate();
    case 107: return kInvalidPortSpecifiedMakeSureYouHaveThePrivilagesToBindIt();
    case 22: return kError22CouldNotConnectToServerCheckServerAddressAndTryAgain();
    // Of the redirect statuses only 301 and 302 have a text; 307, for example, falls to the
    // default and gives "307".
    case 301: return kTheUrlHasBeenMovedPermanentlyToANewLocation();
    case 302: return kTheUrlHasBeenMovedTemporarilyToANewLocation();
    case 404: return kTheRequestedUrlCouldNotBeFound();
    case 403: return kYouDoNotHaveAuthorizationToAccessThisUrl();
    case 500: return kInternalServerErrorTheServerEncounteredAnUnexpectedConditionWhichPreventedItFromFulfillingTheRequest();
    case 10002: return kExcludedByFilter();
    // Gives the bare number, so the result is never empty for an unlisted code. As this branch
    // returns too, no return is needed after the switch; a new case must return as well, or it
    // would run into the next one.
    default: return QString::number(code);
    }
}

// Meant for socket codes only: an HTTP status such as 404 gives "Error: 404" here, although
// ReturnSocketError has a sentence for it. The words are not looked up, so they stay English
// whatever the user's language.
QString SocketErrorWords(int code)
{
    switch (code) {
    case 22: return QStringLiteral("Could not connect");
    case 100: return QStringLiteral("Could not start");
    case 101: return QStringLiteral("Connection failed"); // a bad address, TLS or the certificate
    case 102: return QStringLiteral("Connection lost");
    case 103: return QStringLiteral("Server not found");
    case 105: return QStringLiteral("Address in use");
    // Code 106 has words only in this table; ReturnSocketError gives "106" for it.
    case 106: return QStringLiteral("Could not save");
    case 107: return QStringLiteral("Invalid port");
    default: return QStringLiteral("Error: ") + QString::number(code);
    }
}

} // namespace mServer
