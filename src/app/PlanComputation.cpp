#include "app/PlanComputation.h"

#include "engine/NameLines.h"
#include "engine/NameSource.h"

#include <functional>
#include <optional>

struct PlanComputation::Request {
    quint64 generation = 0;
    std::optional<Rules::CompiledRules> rules; // else edited lines, else the shown operation with `answers`
    std::optional<QString> editedText;
    RunParameters answers;
    bool orderSafe = false;
    bool numberDuplicates = false;
};

PlanComputation::PlanComputation(QStringList entries, RunChoices choices, QObject *parent)
    : QObject(parent), m_entries(std::move(entries)), m_choices(std::move(choices))
{
    // One worker: requests are taken in turn, and a superseded one gives way within a few thousand entries.
    m_pool.setMaxThreadCount(1);
}

PlanComputation::~PlanComputation()
{
    ++m_generation;
    m_pool.clear();
    m_pool.waitForDone();
}

void PlanComputation::request(const Rules::CompiledRules &rules)
{
    Q_ASSERT(rules.valid());
    auto request = std::make_shared<Request>();
    request->rules = rules;
    start(std::move(request));
}

void PlanComputation::request(const RunParameters &answers)
{
    auto request = std::make_shared<Request>();
    request->answers = answers;
    start(std::move(request));
}

void PlanComputation::requestEditedText(QString text)
{
    auto request = std::make_shared<Request>();
    request->editedText = std::move(text);
    start(std::move(request));
}

void PlanComputation::repeat()
{
    if (m_last)
        start(std::make_shared<Request>(*m_last));
}

void PlanComputation::stop()
{
    ++m_generation;
    m_computing = false;
    m_last.reset();
}

void PlanComputation::start(std::shared_ptr<Request> request)
{
    request->generation = ++m_generation;
    request->orderSafe = m_orderSafe;
    request->numberDuplicates = m_numberDuplicates;
    m_computing = true;
    m_last = request;
    m_pool.start([this, request = std::shared_ptr<const Request>(std::move(request))] {
        // Requests made while this one waited have superseded it.
        if (current(request->generation))
            compute(*request);
    });
}

template <typename Deliver> void PlanComputation::post(quint64 generation, Deliver deliver)
{
    // Posted to this object: a call still queued when it is destroyed is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, generation, deliver = std::move(deliver)]() mutable {
            if (current(generation)) {
                deliver();
                return;
            }
            // A superseded result may hold a million items: they are freed off the window's thread.
            QThreadPool::globalInstance()->start([dropped = std::move(deliver)]() mutable {
                const auto gone = std::move(dropped);
                Q_UNUSED(gone);
            });
        },
        Qt::QueuedConnection);
}

namespace {

// How many names the names-only stage gives between two looks at the newest request.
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

void PlanComputation::compute(const Request &request)
{
    const quint64 generation = request.generation;
    const qsizetype total = m_entries.size();
    std::function<std::unique_ptr<NameSource>()> makeSource;
    if (request.rules) {
        makeSource = [&] { return request.rules->names(); };
    } else if (request.editedText) {
        QString text = *request.editedText;
        text.replace(QChar::ParagraphSeparator, u'\n');
        makeSource = [lines = NameLines::SplitLines(text)] { return NameLines::Source(lines); };
        if (!current(generation))
            return;
    }
    std::unique_ptr<NameSource> named;
    if (makeSource) {
        // The rows in view get their names first, one by one, when there are more to come.
        const qsizetype firstRows = m_firstRows.load();
        if (firstRows > 0 && firstRows < total) {
            QList<PlanItem> first;
            first.reserve(firstRows);
            const std::unique_ptr<NameSource> source = makeSource();
            for (qsizetype i = 0; i < firstRows; ++i) {
                // A name may read its file (a template step): a newer request or the end of this object
                // stops between two.
                if (!current(generation))
                    return;
                first.append(NamedItem(m_entries.at(i), source->next(int(i + 1), m_entries.at(i))));
            }
            post(generation, [this, first = std::move(first)] { emit firstNamesReady(first); });
        }
        // Rules that read the files' own data read it all first, on every core; the names then find it
        // in the cache.
        if (request.rules && request.rules->readsAhead()) {
            post(generation, [this, total] { emit readingProgress(0, total); });
            const bool read = Rules::ReadFileData(*request.rules, m_entries, [&](qsizetype done) {
                if (!current(generation))
                    return false;
                post(generation, [this, done, total] { emit readingProgress(done, total); });
                return true;
            });
            if (!read || !current(generation))
                return;
            post(generation, [this, total] { emit readingProgress(total, total); });
        }
        // Then every name: the rows show them long before the plan has read every folder.
        const std::unique_ptr<NameSource> source = makeSource();
        QList<PlanItem> names;
        names.reserve(total);
        for (qsizetype i = 0; i < total; ++i) {
            if (i % NamesBetweenLooks == 0 && i > 0 && !current(generation))
                return;
            names.append(NamedItem(m_entries.at(i), source->next(int(i + 1), m_entries.at(i))));
        }
        if (!current(generation))
            return;
        named = std::make_unique<NamesOfItems>(names);
        post(generation, [this, names = std::move(names)] { emit namesReady(names); });
    }

    PlanOptions options;
    options.names = named.get();
    options.orderSafe = request.orderSafe;
    options.numberDuplicates = request.numberDuplicates;
    options.proceed = [&](qsizetype planned) {
        if (!current(generation))
            return false;
        post(generation, [this, planned, total] { emit progress(planned, total); });
        return true;
    };
    QList<PlanItem> plan = PlanRun(m_entries, m_choices, request.answers, options);
    // Stopped part way, or superseded at the end.
    if (!current(generation))
        return;
    post(generation, [this, plan = std::move(plan)] {
        m_computing = false;
        emit planReady(plan);
    });
}
