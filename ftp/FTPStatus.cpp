/*
 * Reading a missing key stores its default, so HasSetting is true afterwards.
 */
#include "FTPStatus.h"

QVariant FTPStatus::Retrieve(const QString &key, const QVariant &defaultValue)
{
    if (!HasKey(key))
        SetValue(key, defaultValue);
    return Lookup(key, defaultValue);
}
