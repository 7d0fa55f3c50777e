#pragma once

#include "rules/RuleSet.h"

// The step kinds, each in its own file of this folder; StepKinds() lists them.
namespace Rules::Steps {

StepKind Replace(); // find and replace, plain text or a regular expression
StepKind Case(); // lower, upper, title or sentence case
StepKind Number(); // a counter as prefix, suffix or at a position
StepKind Insert(); // a text at a position
StepKind Extension(); // set, lower-case, upper-case or remove the extension
StepKind Unicode(); // compose, decompose, or to ASCII
StepKind Portable(); // names other systems can store
StepKind Operation(); // one of the window's operations
StepKind Template(); // a text built from the name and the file's own data

} // namespace Rules::Steps
