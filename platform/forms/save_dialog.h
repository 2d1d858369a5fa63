// The Save As dialog as a component of a form: it remembers the last confirmed name and type
// for the whole run and opens through the application's dialogs, which tests can script.
#pragma once

#include <string>

namespace forms {

class TSaveDialog {
  public:
    std::string FileName;  // the last confirmed name, as the dialog returned it
    int FilterIndex = 0;   // 1-based; 0 means the first type
    std::string Filter;    // "Description|pattern" pairs joined by "|"

    // Opens the dialog from FileName and FilterIndex. On confirmation stores the chosen full
    // path and type and returns true; on Cancel leaves both alone and returns false.
    bool Execute();
};

}  // namespace forms
