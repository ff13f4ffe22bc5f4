// The database structure report: the page a request for `dbname` gets.
#ifndef JETSTRUCT_REPORT_REPORT_H_
#define JETSTRUCT_REPORT_REPORT_H_

#include "dbmodel/model.h"

namespace jetstruct::report {

// Looks up the form field "dbname". An empty name gets the prompt page.
// Otherwise the database is opened through `engine` before anything is
// written, and the structure page follows line by line: title, DATABASE
// section, table definitions, relations, query definitions, page foot.
// Every failure of the model passes on, uncaught, at the line that needed
// the value; the lines before it have already been handed to the output.
void ReportDatabaseStructure(dbmodel::Engine& engine);

}  // namespace jetstruct::report

#endif  // JETSTRUCT_REPORT_REPORT_H_
