#pragma once

#include "rules/RuleSet.h"

// What a step kind's file includes. Each file of this folder defines one kind: a function of the namespace
// Rules::Steps returning its StepKind, which StepKinds() declares and lists.
