#include "rules/RuleSet.h"
#include "rules/steps/Steps.h"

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
