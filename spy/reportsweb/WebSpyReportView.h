#pragma once

// Makes every spy report window from now on show its page in the HTMLViewer, with JavaScript off for
// that page: the report is plain tables and carries users' texts, so nothing in it is ever run. The view
// already refuses every load beyond the page itself.
void installWebSpyReportView();
