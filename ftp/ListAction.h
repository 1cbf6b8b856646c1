#pragma once

#include "FTPAction.h"

// Lists one remote directory: CWD into it unless it is current, then LIST (with "-a" for hidden entries)
// over a data connection. Result: the FTPListing (std::shared_ptr) built from the data of the 226 reply.
class ListAction : public FTPAction
{
public:
    ListAction(const QString &path, bool allFiles);

    QString Path() const { return m_path; }
    void SetPath(const QString &path) { m_path = path; }
    bool AllFiles() const { return m_all; }
    void SetAllFiles(bool all) { m_all = all; }

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &status, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &next,
                     QString &message) override;

private:
    QString progress() const;
    FTPCommandPtr list();

    QString m_path;
    bool m_all = false;
    QString m_name;
};
