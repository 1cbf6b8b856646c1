#include <research/scripts/SEConfig.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>

#include <gtest/gtest.h>

namespace {

// Configured values go into addresses: one that is no host or address falls back to its default.
TEST(ScriptSettingsTest, OnlyUsableValuesAreTaken)
{
    struct Case
    {
        const char *key;
        QString value;
        std::function<QString()> read;
        QString expected;
    };
    const QList<Case> cases = {
        {PreferenceKeys::kGoogleCaptchaHost, "127.0.0.1:8080", SEConfig::GoogleCaptchaAddress, "http://127.0.0.1:8080"},
        {PreferenceKeys::kGoogleCaptchaHost, "evil.example/steal?x=", SEConfig::GoogleCaptchaAddress, "http://ipv4.google.com"},
        {PreferenceKeys::kYandexCaptchaHost, "user@host", SEConfig::YandexCaptchaAddress, "http://yandex.com"},
        {PreferenceKeys::kScriptServer, "https://scripts.example:8443/", SEConfig::ScriptServer, "https://scripts.example:8443"},
        {PreferenceKeys::kScriptServer, "ftp://scripts.example", SEConfig::ScriptServer, "https://www.orvanta.example"},
        {PreferenceKeys::kWebHost, "http://vendor.example", SEConfig::ScriptServer, "http://vendor.example"},
        {PreferenceKeys::kSearchReferer, "javascript:alert(1)", SEConfig::Referer, "http://www.google.com"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        Preferences::Reset();
        Preferences::setStringValue(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(c.read(), c.expected);
    }
    Preferences::Reset();
    EXPECT_EQ(SEConfig::ScriptDocumentURL(), QStringLiteral("https://www.orvanta.example/orvanta_searchengines.php"));
}

} // namespace
