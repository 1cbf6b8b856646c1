#pragma once

// The Reports window's tests' project: a one-page site (index.html linking about.html) under the home
// folder and a new project over it for "example.com".
#include <db/DBAnalyze.h>
#include <platform/FolderItem.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

inline void makeReportsProject(const QString &home, QString &site, std::shared_ptr<DBAnalyze> &db)
{
    site = home + QStringLiteral("/site");
    QDir().mkpath(site);
    QFile page(site + QStringLiteral("/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Home</title></head><body><a href=\"about.html\">About</a></body></html>");
    page.close();
    db = std::make_shared<DBAnalyze>();
    db->NewDB(QStringLiteral("project.orvp"), platform::FolderItem(home));
    ASSERT_EQ(db->LastErrorCode(), 0);
    db->setInHibitMsgBox(true);
    db->SetWebsiteFolder(platform::FolderItem(site));
    db->SetDomainName(QStringLiteral("example.com"));
}
