#pragma once

#include "rules/RuleSet.h"

#include <QString>
#include <QStringList>

#include <optional>

// A step written on one line, as `--step` takes it: `replace find=(\d+) with=#$1 regex`. The first word is
// the kind; each other word is a field as key=value, a flag by its name alone (key=true and key=false work
// too), or scope=stem|extension|name. The words are split as a shell splits them, by this program (never a
// shell): single quotes keep everything, double quotes keep everything but a backslash before " or \, and
// a backslash outside quotes keeps the space, quote or backslash after it; any other backslash is itself,
// so that an expression such as (\d+) needs no quoting.
namespace Rules {

// The words of the line; none, with why in *error, when a quote is not closed.
std::optional<QStringList> SplitWords(const QString &line, QString *error);

// The step the line writes; empty *error when it reads, else the rules file's message naming the step (its
// place counts from 1) and the key: `step 2 ("number"): "width" must be a whole number from 0 to 255`.
Step ReadInlineStep(const QString &line, int place, QString *error);

} // namespace Rules
