#pragma once

#include <QString>

// The operations a run names in its journal when its new names come from elsewhere than the operation the
// window shows: the rules dialog and `--rules`, the names edited as text ("Edit Names as Text...",
// `--edit`). A run of the shown operation names that operation's text.
inline const QString RulesOperationText = QStringLiteral("Rename with Rules");
inline const QString EditOperationText = QStringLiteral("Edit Names as Text");
