#include "rules/RuleSet.h"

// The step kinds, each defined in its own file of steps/.
namespace Rules::Steps {
StepKind Replace(); // find and replace, plain text or a regular expression
StepKind Case(); // lower, upper, title or sentence case
StepKind Number(); // a counter as prefix, suffix or at a position
StepKind Insert(); // a text at a position
StepKind Template(); // a text built from the name and the file's own data
StepKind Extension(); // set, lower-case, upper-case or remove the extension
StepKind Unicode(); // compose, decompose, or to ASCII
StepKind Portable(); // names other systems can store
StepKind Operation(); // one of the window's operations
} // namespace Rules::Steps

namespace Rules {

// One line per step kind, in the order the dialog offers them.
const QList<StepKind> &StepKinds()
{
    static const QList<StepKind> kinds{
        Steps::Replace(),
        Steps::Case(),
        Steps::Number(),
        Steps::Insert(),
        Steps::Template(),
        Steps::Extension(),
        Steps::Unicode(),
        Steps::Portable(),
        Steps::Operation(),
    };
    return kinds;
}

} // namespace Rules
