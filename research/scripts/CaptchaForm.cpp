#include "CaptchaForm.h"

#include <analysis/HTMLParse.h>

#include <QUrl>

namespace {

QString ampersandOnce(QString src)
{
    const qsizetype at = src.indexOf(QLatin1String("&amp;"));
    if (at >= 0)
        src.replace(at, 5, QStringLiteral("&"));
    return src;
}

CaptchaForm::Page read(const QString &body, bool pictureOnlyInForm)
{
    CaptchaForm::Page page;
    bool inForm = false;
    CaptchaForm::ScanTags(body, [&](const QString &tagText) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(tagText);
        const QString &name = parser.TagName;
        if (name.compare(QLatin1String("form"), Qt::CaseInsensitive) == 0) {
            inForm = true;
        } else if (name.compare(QLatin1String("img"), Qt::CaseInsensitive) == 0) {
            if (!pictureOnlyInForm || inForm) {
                page.pictureSrc = ampersandOnce(attributes.Lookup(QStringLiteral("src"), QString()).toString());
                page.hasPicture = true;
            }
        } else if (name.compare(QLatin1String("input"), Qt::CaseInsensitive) == 0) {
            page.variables.Value(attributes.Lookup(QStringLiteral("name"), QString()).toString(),
                                 attributes.Lookup(QStringLiteral("value"), QString()).toString());
        }
    });
    return page;
}

} // namespace

namespace CaptchaForm {

void ScanTags(const QString &body, const std::function<void(const QString &tag)> &tag)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = body.indexOf(u'<', from);
        if (open < 0)
            return;
        // No ">" after this "<" means none after any later "<" either.
        const qsizetype close = body.indexOf(u'>', open + 1);
        if (close < 0)
            return;
        tag(body.mid(open, close - open + 1));
        from = close + 1;
    }
}

Page ReadGooglePage(const QString &body)
{
    return read(body, false);
}

Page ReadYandexPage(const QString &body)
{
    return read(body, true);
}

QString Query(const platform::Dictionary &fields, bool dropEmptyNames)
{
    QStringList pairs;
    const QStringList keys = fields.Keys();
    const QVariantList values = fields.Values();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString &name = keys.at(i);
        if (dropEmptyNames && name.isEmpty())
            continue;
        pairs << QString::fromLatin1(QUrl::toPercentEncoding(name)) + u'='
                     + QString::fromLatin1(QUrl::toPercentEncoding(values.at(i).toString()));
    }
    return pairs.join(u'&');
}

QString FirstCookie(const platform::InternetHeaders &headers)
{
    const QStringList cookies = headers.Values(QStringLiteral("Set-Cookie"));
    if (cookies.isEmpty())
        return {};
    return cookies.first().section(u';', 0, 0);
}

} // namespace CaptchaForm
