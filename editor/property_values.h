#pragma once
// The texts of the property catalogue that the panel turns into controls.
#include <string>
#include <vector>

#include "platform/core/errors.h"

class QObject;

namespace cindrel {

// Splits a choice list "key=Caption, key=Caption" into the captions shown in a combo box.
// Entries are separated by a comma and one further character; see the tests for the quirks
// that the format's users rely on.
std::vector<std::string> ParseValues(std::string values);

// A component name: ASCII letters, digits and underscores, not starting with a digit.
bool IsValidComponentName(const std::string& name);

// Component names are compared ignoring ASCII letter case.
bool SameComponentName(const std::string& a, const std::string& b);

// A component could not be named.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// Names a control owned by `owner`, as the class library does: raises EComponentError with
// "''%s'' ist kein gültiger Komponentenname" for an invalid name and with "Eine Komponente mit
// der Bezeichnung %s existiert bereits" when another child of the owner already has it.
void SetComponentName(QObject& component, const QObject& owner, const std::string& name);

}  // namespace cindrel
