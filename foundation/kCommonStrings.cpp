/*
 * Supplies common interface words and messages by pairing a key with an English default and
 * letting platform::LocalizedText choose the text to return. The public functions differ only in
 * the name and default they hand to one private lookup, which adds the namespace's prefix. Nothing
 * is cached here, so a text is asked for again on each call and the calls need no order. One
 * default is put together at run time because it contains the support page's address.
 */
#include "kCommonStrings.h"

#include "VendorSite.h"

#include <platform/Localization.h>

namespace kCommonStrings {

namespace {

// `name` must be spelled like the function that passes it: "kCancel" becomes the key
// "kCommonStrings.kCancel", while a mistyped name still compiles and asks for another key.
QString lookup(const char *name, const QString &defaultText, const QString &language)
{
    return platform::LocalizedText(QStringLiteral("kCommonStrings.") + QLatin1String(name), defaultText, language);
}

} // namespace

QString kCancel(const QString &language)
{
    return lookup("kCancel", QStringLiteral("Cancel"), language);
}

// The capital K is part of the key too, "kCommonStrings.KDelete", so function and key must be
// renamed together.
QString KDelete(const QString &language)
{
    return lookup("KDelete", QStringLiteral("Delete"), language);
}

QString kSave(const QString &language)
{
    return lookup("kSave", QStringLiteral("Save"), language);
}

QString kRename(const QString &language)
{
    return lookup("kRename", QStringLiteral("Rename"), language);
}

QString kSaveAs(const QString &language)
{
    return lookup("kSaveAs", QStringLiteral("Save As..."), language);
}

QString kOpenInWebMsg(const QString &language)
{
    // Nothing here fills in ^0. The caller has to replace it with what is to be opened before
    // showing the question.
    return lookup("kOpenInWebMsg", QStringLiteral("Would you like to open, ^0 in your web browser?"), language);
}

QString kOpenInWeb(const QString &language)
{
    return lookup("kOpenInWeb",
                  QStringLiteral("Would You Like to Open the following URL in your Web browser?"),
                  language);
}

QString kOK(const QString &language)
{
    return lookup("kOK", QStringLiteral("OK"), language);
}

QString kCopy(const QString &language)
{
    return lookup("kCopy", QStringLiteral("Copy"), language);
}

QString kCut(const QString &language)
{
    return lookup("kCut", QStringLiteral("Cut"), language);
}

QString kPaste(const QString &language)
{
    return lookup("kPaste", QStringLiteral("Paste"), language);
}

QString kIf(const QString &language)
{
    return lookup("kIf", QStringLiteral("If"), language);
}

QString kAny(const QString &language)
{
    return lookup("kAny", QStringLiteral("Any"), language);
}

QString kAll(const QString &language)
{
    return lookup("kAll", QStringLiteral("All"), language);
}

QString kDays(const QString &language)
{
    return lookup("kDays", QStringLiteral("days"), language);
}

QString kSelectAll(const QString &language)
{
    // In Qt menus and buttons the "&" makes A the shortcut letter and is not shown; a widget that
    // does not treat "&" this way would display it.
    return lookup("kSelectAll", QStringLiteral("Select &All"), language);
}

QString kConnecting(const QString &language)
{
    return lookup("kConnecting", QStringLiteral("Connecting"), language);
}

QString kConnected(const QString &language)
{
    return lookup("kConnected", QStringLiteral("Connected"), language);
}

QString kTransfered(const QString &language)
{
    return lookup("kTransfered", QStringLiteral("Transfered"), language);
}

QString kHelp(const QString &language)
{
    return lookup("kHelp", QStringLiteral("Help"), language);
}

QString kUnableToCreateDatabase(const QString &language)
{
    return lookup("kUnableToCreateDatabase", QStringLiteral("Unable To Create Database"), language);
}

// The message names the product the user runs (Orvanta), not an older product name.
QString kUnableToMakeDatabaseMSG(const QString &language)
{
    // The address is joined in before the lookup, so LocalizedText gets a finished sentence with
    // no mark to fill. The spaces after "visit" and before "and" keep the address apart from the
    // words around it.
    return lookup(
        "kUnableToMakeDatabaseMSG",
        QStringLiteral("Orvanta could not create the database in your Application Support folder. Make sure you have "
                       "write permission on this directory. Orvanta will now quit. If you are unable to solve this "
                       "issue, please visit ")
            + VendorSite::SupportPage() + QStringLiteral(" and we will work with you to solve this problem."),
        language);
}

QString kStartSpeaking(const QString &language)
{
    return lookup("kStartSpeaking", QStringLiteral("Start Speaking"), language);
}

QString kStopSpeaking(const QString &language)
{
    return lookup("kStopSpeaking", QStringLiteral("Stop Speaking"), language);
}

} // namespace kCommonStrings
