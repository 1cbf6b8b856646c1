#pragma once

#include "FTPAction.h"

// Lists one remote directory: CWD into it unless it is current, then LIST (with "-a" for hidden entries)
// over a data connection. Result: the FTPListing (std::shared_ptr) built from the data of the 226 reply.
// A listing of more entries than the setting FTP_Max_Listing_Entries allows fails the action (and one
// of more bytes than FTP_Max_Memory_Bytes fails while it arrives, in the data connection).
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
