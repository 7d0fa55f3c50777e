#include "app/PlanComputation.h"

#include "engine/NameLines.h"
#include "engine/PlanPipeline.h"
#include "rules/RulesRecipe.h"

#include <memory>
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

void PlanComputation::compute(const Request &request)
{
    const quint64 generation = request.generation;
    std::unique_ptr<NameRecipe> recipe;
    if (request.rules) {
        recipe = std::make_unique<Rules::RulesRecipe>(*request.rules);
    } else if (request.editedText) {
        QString text = *request.editedText;
        text.replace(QChar::ParagraphSeparator, u'\n');
        recipe = std::make_unique<NameLines::Recipe>(NameLines::SplitLines(text));
        if (!current(generation))
            return;
    }

    // A newer request or the end of this object stops the plan; each stage's result is posted.
    PlanControl control;
    control.shouldStop = [this, generation] { return !current(generation); };
    control.reading = [this, generation](qsizetype read, qsizetype total) {
        post(generation, [this, read, total] { emit readingProgress(read, total); });
    };
    control.progress = [this, generation](qsizetype planned, qsizetype total) {
        post(generation, [this, planned, total] { emit progress(planned, total); });
    };
    control.firstRows = m_firstRows.load();
    control.firstNames = [this, generation](QList<PlanItem> first) {
        post(generation, [this, first = std::move(first)] { emit firstNamesReady(first); });
    };
    control.names = [this, generation](QList<PlanItem> names) {
        post(generation, [this, names = std::move(names)] { emit namesReady(names); });
    };

    PlanOptions options;
    options.orderSafe = request.orderSafe;
    options.numberDuplicates = request.numberDuplicates;
    std::optional<QList<PlanItem>> plan
        = ComputePlan(m_entries, m_choices, request.answers, recipe.get(), std::move(options), control);
    if (!plan)
        return;
    post(generation, [this, plan = std::move(*plan)] {
        m_computing = false;
        emit planReady(plan);
    });
}
