#include "engine/PlanPipeline.h"

#include "engine/NameRecipe.h"
#include "engine/NameSource.h"

#include <memory>

namespace {

// How many names the names-only stage gives between two looks at shouldStop.
constexpr qsizetype NamesBetweenLooks = 1024;

// A row of the names-only stage: the entry with its new name, or refused.
PlanItem NamedItem(const QString &path, NewName given)
{
    PlanItem item;
    item.path = path;
    if (given.refusal.isEmpty()) {
        item.status = PlanStatus::Unchanged;
        item.newName = std::move(given.name);
    } else {
        item.status = PlanStatus::Refused;
        item.reason = std::move(given.refusal);
    }
    return item;
}

// The names the names-only stage found, handed to the plan in list order (the strings are shared).
class NamesOfItems final : public NameSource {
public:
    explicit NamesOfItems(QList<PlanItem> items) : m_items(std::move(items)) { }
    NewName next(int position, const QString &) override
    {
        const PlanItem &item = m_items.at(position - 1);
        return item.status == PlanStatus::Refused ? NewName{QString(), item.reason} : NewName{item.newName, QString()};
    }

private:
    QList<PlanItem> m_items;
};

} // namespace

std::optional<QList<PlanItem>> ComputePlan(const QStringList &entries, const RunChoices &choices,
    const RunParameters &answers, const NameRecipe *recipe, PlanOptions options, const PlanControl &control)
{
    const qsizetype total = entries.size();
    const auto stops = [&] { return control.shouldStop && control.shouldStop(); };
    std::unique_ptr<NameSource> source;
    if (recipe) {
        // The rows in view get their names first, one by one, when there are more to come.
        if (control.names && control.firstNames && control.firstRows > 0 && control.firstRows < total) {
            QList<PlanItem> first;
            first.reserve(control.firstRows);
            const std::unique_ptr<NameSource> firstSource = recipe->names();
            for (qsizetype i = 0; i < control.firstRows; ++i) {
                // A name may read its file (a template step): a stop comes between two.
                if (stops())
                    return std::nullopt;
                first.append(NamedItem(entries.at(i), firstSource->next(int(i + 1), entries.at(i))));
            }
            control.firstNames(std::move(first));
        }
        // Names that read the files' own data read it all first, on every core; the names then find it in
        // the cache.
        if (recipe->readsAhead()) {
            if (control.reading)
                control.reading(0, total);
            const bool read = recipe->readAhead(entries, [&](qsizetype done) {
                if (stops())
                    return false;
                if (control.reading)
                    control.reading(done, total);
                return true;
            });
            // Stopped: the plan would read the rest one by one before it looks again.
            if (!read || stops())
                return std::nullopt;
            if (control.reading)
                control.reading(total, total);
        }
        source = recipe->names();
        if (control.names) {
            // Then every name: the rows show them long before the plan has read every folder.
            QList<PlanItem> names;
            names.reserve(total);
            for (qsizetype i = 0; i < total; ++i) {
                if (i % NamesBetweenLooks == 0 && i > 0 && stops())
                    return std::nullopt;
                names.append(NamedItem(entries.at(i), source->next(int(i + 1), entries.at(i))));
            }
            if (stops())
                return std::nullopt;
            source = std::make_unique<NamesOfItems>(names);
            control.names(std::move(names));
        }
    }

    options.names = source.get();
    options.proceed = [&](qsizetype planned) {
        if (stops())
            return false;
        if (control.progress)
            control.progress(planned, total);
        return true;
    };
    QList<PlanItem> plan = PlanRun(entries, choices, answers, options);
    // Stopped part way, or at the end.
    if (stops())
        return std::nullopt;
    return plan;
}
