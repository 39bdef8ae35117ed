#pragma once

#include "reports/ReportTemplate.h"

namespace cnm {

// The two PTU templates, kept as JSON in the library's resources.
ReportTemplate frxRNmRuvel();     // the listing, for companies outside country 6
ReportTemplate RptNmRuvelPeru2(); // the settlement statement, one per record

// The statement's identification memos: with an alphanumeric identification (the company's
// IDE_ALNU is "S") Memo6 shows the relation text DtfRelEmpl, otherwise the employee code;
// Memo51 (under the signature) prefixes the document type.
void setStatementIdentification(ReportTemplate& statement, bool alphanumericIdentification);

} // namespace cnm
