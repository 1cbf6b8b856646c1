#pragma once

#include <tests/support/TempHome.h>

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/Dialogs.h>
#include <platform/FolderItem.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <vector>

// Database tests on real files in a temporary folder. HOME and the XDG folders point into it, and
// every dialog is answered with OK and remembered, so a test can read what the user was shown.
class DbTestFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &request) {
            m_asked.push_back(request);
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
        RuntimeExceptionPlus::ClearDebugLog();
    }

    void TearDown() override
    {
        platform::Dialogs::setTestResponder({});
    }

    platform::FolderItem folder() const { return platform::FolderItem(m_dir.path()); }
    QString path(const QString &name) const { return QDir::isAbsolutePath(name) ? name : m_dir.filePath(name); }

    // One value read through a separate connection, which sees only committed data.
    QVariant committedValue(const QString &file, const QString &sql) const
    {
        platform::SQLiteDatabase other;
        other.SetDatabaseFile(path(file));
        if (!other.Connect())
            return QStringLiteral("<no connection>");
        std::unique_ptr<platform::RecordSet> rs = other.SQLSelect(sql);
        if (!rs || rs->Eof())
            return {};
        return rs->IdxField(1).Value();
    }

    // Makes a database file from an SQL script of tests/fixtures/db.
    void makeFromScript(const QString &script, const QString &file) const
    {
        QFile source(QStringLiteral(ORVANTA_FIXTURES "/db/") + script);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << script.toStdString();
        platform::SQLiteDatabase db;
        db.SetDatabaseFile(path(file));
        ASSERT_TRUE(db.CreateDatabaseFile());
        db.SetAutoCommit(true);
        ASSERT_TRUE(db.SQLExecute(QString::fromUtf8(source.readAll()))) << db.ErrorMessage().toStdString();
    }

    void writeTextFile(const QString &file, const QByteArray &bytes) const
    {
        QFile out(path(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    TempHome m_home; // HOME and the XDG folders, first: the folders below are made under its TMPDIR
    QTemporaryDir m_dir;
    std::vector<platform::Dialogs::Request> m_asked;

private:
};
