#pragma once

#include <QString>

// The settings of the page-detail services: each host is a base URL (scheme, host, optional port)
// to which the request's fixed path is appended; tests point them at loopback servers.
namespace DetailsSettings {

inline constexpr char kPageRankHost[] = "Details_PageRank_Host";
inline constexpr char kPageRankHostDefault[] = "http://toolbarqueries.google.com";
inline constexpr char kDeliciousHost[] = "Details_Delicious_Host";
inline constexpr char kDeliciousHostDefault[] = "http://feeds.delicious.com";
inline constexpr char kPlusOneHost[] = "Details_PlusOne_Host";
inline constexpr char kPlusOneHostDefault[] = "https://plusone.google.com";
inline constexpr char kFacebookHost[] = "Details_Facebook_Host";
inline constexpr char kFacebookHostDefault[] = "http://graph.facebook.com";
inline constexpr char kDMOZHost[] = "Details_DMOZ_Host";
inline constexpr char kDMOZHostDefault[] = "http://www.dmoz.org";
inline constexpr char kAlexaHost[] = "Details_Alexa_Host";
inline constexpr char kAlexaHostDefault[] = "http://data.alexa.com";
// The toolbar request's fixed "googleip" field (a server address).
inline constexpr char kGoogleIP[] = "Details_GoogleIP";
inline constexpr char kGoogleIPDefault[] = "O;72.14.203.104;104";
// The backlink API's application identifier ("[^YID]"); never logged.
inline constexpr char kBacklinkAppID[] = "Backlink_App_ID";
inline constexpr char kBacklinkAppIDDefault[] = "Zq7Lm_Wt28Rk_Bv5Hn3Xc_Pj6Gd0Ys_Tf9Ke4Nw_Ma1Ub8Qh_Ez2Oi5Cr_Jl7V--";
// Longest silence of a request before it ends as "Timed Out", in seconds.
inline constexpr char kIdleTimeout[] = "Details_Idle_Timeout";
inline constexpr int kIdleTimeoutDefault = 20;

// The stored value, or the default when unset or empty; a trailing "/" is dropped from a host.
QString Host(const char *key, const char *defaultValue);
QString Value(const char *key, const char *defaultValue);
int IdleTimeoutMs();

} // namespace DetailsSettings
