#pragma once

#include "engine/NameRecipe.h"
#include "rules/RuleSet.h"

namespace Rules {

// Compiled rules as a recipe of names for a plan (engine/PlanPipeline.h): a fresh CompiledRules::names()
// for each pass, and the files' own data the steps read (a template's photo date or song title) read
// ahead on every core by ReadFileData().
class RulesRecipe final : public NameRecipe {
public:
    explicit RulesRecipe(CompiledRules rules) : m_rules(std::move(rules)) { }

    std::unique_ptr<NameSource> names() const override { return m_rules.names(); }
    bool readsAhead() const override { return m_rules.readsAhead(); }
    bool readAhead(const QStringList &paths, const std::function<bool(qsizetype done)> &proceed) const override
    {
        return ReadFileData(m_rules, paths, proceed);
    }

private:
    CompiledRules m_rules;
};

} // namespace Rules
