#pragma once

class DBInternal;

// The application database of the run. The application object owns it, opens it at start-up before
// any window opens, sets it here, and clears it before destroying it.
namespace DBGlobals {

DBInternal *MyDB();
void SetMyDB(DBInternal *db);

} // namespace DBGlobals
