#pragma once

// The settings keys of the whole program, with their defaults where the default is a constant.
// Each subsystem owns its keys; they are written with the letter case shown (lookups ignore case).
namespace PreferenceKeys {

// Start-up and version check.
inline constexpr char kCheckVersion[] = "Check_Version";           // Boolean
inline constexpr bool kCheckVersionDefault = true;
inline constexpr char kLastUpdateCheck[] = "Last_Update_Check";    // double: date in seconds
inline constexpr double kLastUpdateCheckDefault = 0;               // no check yet
inline constexpr char kSkipVersionPrefix[] = "SkipVersion-";       // + version text; Boolean, false
// What an update download may take when the version list announces no size ("productDownloadSize").
inline constexpr char kUpdateDownloadLimit[] = "Update_Download_Limit"; // integer: bytes
inline constexpr int kUpdateDownloadLimitDefault = 512 * 1024 * 1024;
// The maker's web site for the update server and the tutorial pages: "https://host" (no path);
// missing or unusable gives VendorSite::WebSite().
inline constexpr char kWebHost[] = "Web_Host";

// Preferences window.
inline constexpr char kGetFullPageSize[] = "Get_Full_Page_Size";   // Boolean, false
inline constexpr char kFTPWebPageFilesOnly[] = "FTP_Web_Page_Files_Only"; // Boolean, false
inline constexpr char kWebsiteDirLocation[] = "Website_dir_location"; // folder
inline constexpr char kFTPDirLocation[] = "FTP_dir_location";      // folder
inline constexpr char kSiteProfiles[] = "Site_Profiles";           // dictionary: name -> profile

// FTP client: what a listing or a download into memory may take before the action fails (a hostile
// or broken server could send without end).
inline constexpr char kFTPMaxMemoryBytes[] = "FTP_Max_Memory_Bytes";       // integer: bytes
inline constexpr int kFTPMaxMemoryBytesDefault = 64 * 1024 * 1024;
inline constexpr char kFTPMaxListingEntries[] = "FTP_Max_Listing_Entries"; // integer: entries
inline constexpr int kFTPMaxListingEntriesDefault = 1000000;

// Site crawl: the pace of dispatch (0: a free downloader takes the next row at once) and the bounds a
// hostile or broken site meets.
inline constexpr char kCrawlDispatchInterval[] = "Crawl_Dispatch_Interval"; // integer: ms
inline constexpr int kCrawlDispatchIntervalDefault = 1000;
inline constexpr char kCrawlMaxFileBytes[] = "Crawl_Max_File_Bytes";         // integer: bytes of one file
inline constexpr int kCrawlMaxFileBytesDefault = 64 * 1024 * 1024;
inline constexpr char kCrawlMaxAddresses[] = "Crawl_Max_Addresses";          // integer: rows of one crawl
inline constexpr int kCrawlMaxAddressesDefault = 100000;
// integer: characters, 16 to kCrawlMaxURLLengthMost (a value past it is read as that): robots.txt judges
// each address's path, and its decisions index every path up to the most (at most 9 octets a character once
// percent-encoded), so that they stay bounded; longer ones would cost more time and memory than any site needs.
inline constexpr char kCrawlMaxURLLength[] = "Crawl_Max_URL_Length";
inline constexpr int kCrawlMaxURLLengthDefault = 4096;
inline constexpr int kCrawlMaxURLLengthMost = 65536;
inline constexpr char kCrawlMinimumRate[] = "Crawl_Minimum_Rate";           // integer: bytes/s; slower for the seconds below ends a request
inline constexpr int kCrawlMinimumRateDefault = 1000;
inline constexpr char kCrawlMinimumRateSeconds[] = "Crawl_Minimum_Rate_Seconds"; // integer: s; 0: no minimum
inline constexpr int kCrawlMinimumRateSecondsDefault = 30;
inline constexpr char kCrawlRequestDeadline[] = "Crawl_Request_Deadline";   // integer: ms of one request; 0: none
// Ten minutes: a page above the minimum rate but far below a line's pace (a 64 MB body at 1,200 bytes/s)
// would otherwise hold a downloader for hours.
inline constexpr int kCrawlRequestDeadlineDefault = 10 * 60 * 1000;

// Saved objects.
inline constexpr char kFTPAccounts[] = "FTP_Accounts";             // element "Accounts"
inline constexpr char kReportTemplates[] = "ReportTemplates";      // array of report templates

// Spy window.
inline constexpr char kDefaultColumns[] = "Default_Columns";       // text
// What one query over a stored group condition (text a project file carries) may take before it is stopped
// with a message naming the condition: one that costs much a row (a 4 MiB printf()) would run for hours.
// Read strictly: no whole number or a negative one gives the default, more than an hour an hour.
inline constexpr char kSpyConditionTimeLimit[] = "Spy_Condition_Time_Limit"; // integer: ms; 0: none
inline constexpr int kSpyConditionTimeLimitDefault = 10 * 1000;
inline constexpr int kSpyConditionTimeLimitMax = 60 * 60 * 1000;
inline constexpr char kDefaultColumnWidths[] = "Default_Column_Widths"; // widths joined by ","
// The spy window's frame ("WNDSpy" kept by the window bases' frame keeper; the height is the content's).
inline constexpr char kSpyTop[] = "WNDSpy_Top";
inline constexpr char kSpyLeft[] = "WNDSpy_Left";
inline constexpr int kSpyPositionDefault = -1;
inline constexpr char kSpyWidth[] = "WNDSpy_Width";
inline constexpr int kSpyWidthDefault = 632;
inline constexpr char kSpyHeight[] = "WNDSpy_Height";
inline constexpr int kSpyHeightDefault = 406;

// Site settings window.
inline constexpr char kSiteSettingsLeft[] = "WNDSiteSettings_Left";
inline constexpr char kSiteSettingsTop[] = "WNDSiteSettings_Top";
inline constexpr int kSiteSettingsPositionDefault = -1;
inline constexpr char kSiteSettingsTabIndex[] = "WNDSiteSettings_TabIndex";
inline constexpr int kSiteSettingsTabIndexDefault = 0;

// Keyword suggestion window (its size defaults to the window's minimum size).
inline constexpr char kKeywordSuggestLeft[] = "Keyword_Suggest_left"; // lower-case "left" as stored
inline constexpr char kKeywordSuggestTop[] = "Keyword_Suggest_Top";
inline constexpr int kKeywordSuggestPositionDefault = -10000;
inline constexpr char kKeywordSuggestWidth[] = "Keyword_Suggest_Width";
inline constexpr char kKeywordSuggestHeight[] = "Keyword_Suggest_Height";

// Read only: they take effect through a settings file that holds them.
inline constexpr char kNoDuplicateLinks[] = "No_Duplicate_Links";
inline constexpr bool kNoDuplicateLinksDefault = true;
inline constexpr char kConnectionTimeout[] = "Connection_Timeout"; // seconds
inline constexpr int kConnectionTimeoutDefault = 5;
inline constexpr char kMaxResults[] = "Max_Results";
inline constexpr int kMaxResultsDefault = 50;
inline constexpr char kHundredResults[] = "100_results";
inline constexpr bool kHundredResultsDefault = false;

// Search engines and their cookies.
inline constexpr char kSearchEnginesUpdated[] = "ses_updated";     // double: date in seconds
inline constexpr char kGoogleCookie[] = "Google_Cookie";           // text, empty
inline constexpr char kYandexCookie[] = "Yandex_Cookie";
inline constexpr char kGoogleCookieCache[] = "Google_Cookie_Cache"; // double: seconds, 0
inline constexpr char kYandexCookieCache[] = "Yandex_Cookie_Cache";
// Where the search-engine scripts and the captcha services are; tests point them at loopback servers.
inline constexpr char kScriptServer[] = "SE_Script_Server";       // "http(s)://host[:port]"; missing: Web_Host
inline constexpr char kGoogleCaptchaHost[] = "SE_Google_Captcha_Host"; // "host[:port]", plain HTTP
inline constexpr char kGoogleCaptchaHostDefault[] = "ipv4.google.com";
inline constexpr char kYandexCaptchaHost[] = "SE_Yandex_Captcha_Host"; // "host[:port]", plain HTTP
inline constexpr char kYandexCaptchaHostDefault[] = "yandex.com";
inline constexpr char kSearchReferer[] = "SE_Referer";             // the Referer of every result-page query
inline constexpr char kSearchRefererDefault[] = "http://www.google.com";
inline constexpr char kSearchYID[] = "SE_YID";                     // the value of "[^YID]" in templates
inline constexpr char kSearchYIDDefault[] = "Hk4Rw8Lp_Qz7Tm1Nc5Vb.92JdE_rf6Ys3Ga0Ux8Wi2Oe5Kh7Pn1Lq4Mt9Zc6Bv--";
inline constexpr char kSearchBID[] = "SE_BID";                     // the value of "[^BID]"
inline constexpr char kSearchBIDDefault[] = "7A1C93E5F20B6D48A1C7E39F5B20D64C8E1A3F57";

// Spell-checking text field.
inline constexpr char kWebSearchHost[] = "Web_Search_Host";        // text: the host "Search in Google" opens
inline constexpr char kWebSearchHostDefault[] = "www.google.com";

// Crash reporter.
inline constexpr char kCrashReporterEmail[] = "CrashReporter_Email"; // text, empty
inline constexpr char kCrashReporterName[] = "CrashReporter_Name";

} // namespace PreferenceKeys
