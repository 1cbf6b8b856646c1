#include "KeywordSuggest.h"

#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <platform/TextEncoding.h>
#include <support/csv/CSVParser.h>

void KeywordSuggest::SetPage(qint64 pageId, DBAnalyze *db, messenger *receiver)
{
    myPage = pageId;
    cDB = db;
    owner = receiver;
}

QStringList KeywordSuggest::StoredKeywords() const
{
    if (cDB == nullptr)
        return {};
    const QString stored = cDB->GetKeywordsForURL(myPage);
    if (stored.isEmpty())
        return {};
    return stored.split(u',');
}

QStringList KeywordSuggest::Suggest(int minWords, int maxWords, SEOString::ExtractOutcome *outcome) const
{
    const QString body = cDB != nullptr ? cDB->GetBodyContent(myPage) : QString();
    return SEOString::ExtractKeywords(StringFunctions::StripHTMLTags(body, false), minWords, maxWords, outcome);
}

bool KeywordSuggest::Update(const QStringList &checkedKeywords) const
{
    if (cDB == nullptr || !cDB->UpdateMetaTagByType(myPage, QStringLiteral("keywords"), checkedKeywords.join(u',')))
        return false;
    if (owner != nullptr)
        owner->SendMessage(QString(MessageNames::kNewKeywords), QVariant::fromValue<qint64>(myPage));
    return true;
}

QStringList KeywordSuggest::SplitKeywordText(const QByteArray &bytes)
{
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString text = platform::TextEncoding::IsValidUTF8(data)
        ? QString::fromUtf8(data)
        : platform::TextEncoding(QStringLiteral("windows-1252")).Decode(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');

    const QStringView firstLine = QStringView(text).left(text.indexOf(u'\n') < 0 ? text.size() : text.indexOf(u'\n'));
    QChar delimiter = u'\n';
    if (firstLine.contains(u','))
        delimiter = u',';
    else if (firstLine.contains(u'\t'))
        delimiter = u'\t';

    QStringList keywords;
    for (const QString &line : text.split(u'\n')) {
        const QStringList pieces = delimiter == u'\n' ? QStringList{line} : line.split(delimiter);
        for (const QString &piece : pieces) {
            if (!piece.isEmpty())
                keywords.append(piece);
        }
    }
    return keywords;
}

QStringList KeywordSuggest::ReadCSVKeywords(CSVParser &reader, const QSet<QString> &mappedFields)
{
    QStringList keywords;
    for (; !reader.Eof(); reader.MoveNext()) {
        QString value;
        for (int i = reader.FieldCount(); i >= 1; --i) {
            const CSVField &field = reader.IdxField(i);
            if (mappedFields.contains(field.Name))
                value = field.Value.trimmed();
        }
        if (!value.isEmpty())
            keywords.append(value);
    }
    return keywords;
}
