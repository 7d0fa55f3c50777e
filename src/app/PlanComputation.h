#pragma once

#include "engine/RunPlan.h"
#include "rules/RuleSet.h"

#include <QObject>
#include <QStringList>
#include <QThreadPool>

#include <atomic>
#include <memory>

// Computes the plans of one dialog off the window's thread, over the entries as they were listed when it
// was made (the list cannot change while a modal dialog is open). Each request supersedes the ones before:
// a plan still being computed stops at its next look at the newest request, and a result that is no
// longer the newest is dropped, never reported.
//
// One worker thread takes the requests in turn. A request with rules is answered in two stages: first the
// new names alone (no file system access, quick), then the whole plan; a request with the shown operation
// only with the whole plan. Rules that read the files' own data (a template step) first read it on all
// cores (Rules::ReadFileData), reporting readingProgress; a newer request or the end of this object
// stops that reading too. Results come back on the thread this object lives in, by queued calls.
class PlanComputation final : public QObject {
    Q_OBJECT

public:
    PlanComputation(QStringList entries, RunChoices choices, QObject *parent = nullptr);
    // Stops the computation in progress and waits for the worker.
    ~PlanComputation() override;

    const QStringList &entries() const { return m_entries; }
    const RunChoices &choices() const { return m_choices; }

    // The plan with the new names the rules give (valid rules only).
    void request(const Rules::CompiledRules &rules);
    // The plan of the operation the choices show, with its answers.
    void request(const RunParameters &answers);
    // The plan with the new names of edited lines of text (engine/NameLines.h), line k for entry k: `text`
    // as QTextDocument::toRawText() gives it (lines end in "\n" or U+2029), split on the worker.
    void requestEditedText(QString text);
    // The newest request once more, with the options as they are now; nothing after stop() or before the
    // first request.
    void repeat();

    // Options of the plans requested from now on (PlanOptions::orderSafe, PlanOptions::numberDuplicates).
    void setOrderSafe(bool on) { m_orderSafe = on; }
    void setNumberDuplicates(bool on) { m_numberDuplicates = on; }
    bool orderSafe() const { return m_orderSafe; }
    bool numberDuplicates() const { return m_numberDuplicates; }

    // How many entries from the first get their names ahead of the rest (the rows in view).
    void setFirstRows(int rows) { m_firstRows.store(qMax(1, rows)); }

    // Stops the computation in progress; nothing more is reported until the next request.
    void stop();

    // The newest request's plan is not complete yet.
    bool computing() const { return m_computing; }
    // How many requests were made so far.
    quint64 generation() const { return m_generation.load(); }

signals:
    // The new names of the newest request's first entries (see setFirstRows), ahead of the rest.
    void firstNamesReady(const QList<PlanItem> &first);
    // The new names of the newest request, every status still to come (see PlanModel::setPlan).
    void namesReady(const QList<PlanItem> &names);
    // How far the newest request's plan has got.
    void progress(qsizetype planned, qsizetype total);
    // How many files' own data the newest request's rules have read so far (before any new name).
    void readingProgress(qsizetype read, qsizetype total);
    // The newest request's whole plan.
    void planReady(const QList<PlanItem> &plan);

private:
    struct Request;
    void start(std::shared_ptr<Request> request);
    void compute(const Request &request);
    bool current(quint64 generation) const { return m_generation.load() == generation; }
    // Runs `deliver` on this object's thread if `generation` is still the newest by then.
    template <typename Deliver> void post(quint64 generation, Deliver deliver);

    const QStringList m_entries;
    const RunChoices m_choices;
    std::atomic<quint64> m_generation{0};
    std::atomic<int> m_firstRows{64};
    bool m_computing = false;
    bool m_orderSafe = false;
    bool m_numberDuplicates = false;
    std::shared_ptr<const Request> m_last; // the newest request, for repeat()
    QThreadPool m_pool;
};
