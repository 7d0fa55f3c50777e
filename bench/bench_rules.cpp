// The rename rules: names per second for each kind of step alone, through CompiledRules::apply over about
// ten thousand varied names, and the preview's plan of a million listed files under a rule set of five steps.
#include "engine/RunPlan.h"
#include "rules/RuleSet.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A small fixed generator, so every run measures the very same names.
class SplitMix {
public:
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int bound) { return int(next() % quint64(bound)); }

private:
    quint64 m_state = 20261213;
};

// Ten thousand names of 10 to 80 characters: half of them ASCII alone, the others with accented words,
// other scripts, no-break spaces and the odd emoji; most with an extension, some with none or a dot file.
QList<QString> GeneratedNames()
{
    const std::array ascii{u"Report"_s, u"holiday"_s, u"IMG"_s, u"final"_s, u"draft"_s, u"Meeting"_s, u"notes"_s,
        u"Track"_s, u"VID"_s, u"scan"_s, u"invoice"_s, u"copy"_s, u"2023-08-14"_s, u"DSC"_s};
    const std::array other{u"Café"_s, u"résumé"_s, u"Übersicht"_s, u"Ångström"_s, u"naïve"_s, u"Zoë"_s, u"İstanbul"_s,
        u"straße"_s, u"東京"_s, u"Москва"_s, u"\u0661\u0662\u0663"_s, u"\U0001F600"_s};
    const std::array separators{u" "_s, u" "_s, u"  "_s, u"-"_s, u"_"_s, u" - "_s, u"."_s, u"("_s};
    const std::array extensions{
        u".txt"_s, u".jpg"_s, u".JPG"_s, u".mp3"_s, u".pdf"_s, u".tar.gz"_s, u".docx"_s, QString(), QString()};

    SplitMix random;
    QList<QString> names;
    names.reserve(10000);
    while (names.size() < 10000) {
        const bool nonAscii = random.below(2) == 0;
        QString extension = extensions[random.below(int(extensions.size()))];
        const int target = 10 + random.below(71) - int(extension.size());
        QString name = random.below(50) == 0 ? u"."_s : QString();
        while (name.size() < target) {
            QString token;
            const int kind = random.below(10);
            if (kind < 3)
                token = QString::number(random.below(100000));
            else if (nonAscii && kind < 6)
                token = other[random.below(int(other.size()))];
            else
                token = ascii[random.below(int(ascii.size()))];
            const QString separator = name.size() <= 1 ? QString()
                : nonAscii && random.below(8) == 0     ? u"\u00A0"_s
                                                       : separators[random.below(int(separators.size()))];
            // Whole tokens only, so no surrogate pair is cut; at most 80 characters with the extension.
            if (name.size() + extension.size() >= 10
                && name.size() + separator.size() + token.size() + extension.size() > 80)
                break;
            name += separator + token;
        }
        names << name + extension;
    }
    return names;
}

const QList<QString> &Names()
{
    static const QList<QString> names = GeneratedNames();
    return names;
}

// The ASCII names among them.
const QList<QString> &AsciiNames()
{
    static const QList<QString> names = [] {
        QList<QString> ascii;
        for (const QString &name : Names()) {
            if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; }))
                ascii << name;
        }
        return ascii;
    }();
    return names;
}

Rules::Step MakeStep(const QString &kind, const QJsonObject &values)
{
    const Rules::StepKind *stepKind = Rules::FindStepKind(kind);
    Rules::Step step;
    if (stepKind)
        step = Rules::NewStep(*stepKind);
    step.kind = kind;
    for (auto it = values.begin(); it != values.end(); ++it)
        step.values.insert(it.key(), it.value());
    return step;
}

void RunStep(benchmark::State &state, const QString &kind, const QJsonObject &values, bool asciiOnly)
{
    const Rules::CompiledRules rules(Rules::RuleSet{{MakeStep(kind, values)}});
    if (!rules.valid()) {
        state.SkipWithError(qPrintable(u"the step cannot be made here: "_s + rules.problemText()));
        return;
    }
    const QList<QString> &names = asciiOnly ? AsciiNames() : Names();
    qint64 refused = 0;
    for (auto _ : state) {
        qint64 index = 0;
        for (const QString &name : names) {
            NewName result = rules.apply(name, Rules::StepContext{index, index, {}, {}});
            refused += !result.refusal.isEmpty();
            benchmark::DoNotOptimize(result);
            ++index;
        }
    }
    state.SetItemsProcessed(state.iterations() * names.size());
    state.counters["refused"] = double(refused) / double(state.iterations());
}

struct StepBench {
    const char *name;
    QString kind;
    QJsonObject values;
    bool asciiOnly = false; // the ASCII names alone
};

const QList<StepBench> &StepBenches()
{
    static const QList<StepBench> benches{
        // What CompiledRules::apply costs around a step that does nothing: the copies of the name and its
        // stem and the final checks.
        {"frameOnly", u"replace"_s, {{u"find"_s, QString()}}},
        {"replace/plain", u"replace"_s, {{u"find"_s, u"draft"_s}, {u"with"_s, u"final"_s}}},
        {"replace/plainIgnoreCase", u"replace"_s,
            {{u"find"_s, u"café"_s}, {u"with"_s, u"cafe"_s}, {u"ignoreCase"_s, true}}},
        {"replace/regex", u"replace"_s, {{u"find"_s, u"(\\d+)-(\\d+)"_s}, {u"with"_s, u"$2-$1"_s}, {u"regex"_s, true}}},
        {"replace/regexEveryWord", u"replace"_s, {{u"find"_s, u"\\w+"_s}, {u"with"_s, u"<$0>"_s}, {u"regex"_s, true}}},
        {"case/lower", u"case"_s, {{u"to"_s, u"lower"_s}}},
        {"case/upper", u"case"_s, {{u"to"_s, u"upper"_s}}},
        {"case/title", u"case"_s, {{u"to"_s, u"title"_s}}},
        {"case/sentence", u"case"_s, {{u"to"_s, u"sentence"_s}}},
        {"case/lower/asciiNames", u"case"_s, {{u"to"_s, u"lower"_s}}, true},
        {"case/title/asciiNames", u"case"_s, {{u"to"_s, u"title"_s}}, true},
        {"number/prefix", u"number"_s, {{u"width"_s, 4}}},
        {"number/suffix", u"number"_s, {{u"width"_s, 4}, {u"position"_s, u"suffix"_s}}},
        {"insert", u"insert"_s, {{u"text"_s, u"x"_s}}},
        {"extension/lower", u"extension"_s, {{u"mode"_s, u"lower"_s}}},
        {"extension/set", u"extension"_s, {{u"mode"_s, u"set"_s}, {u"to"_s, u"jpg"_s}}},
        {"unicode", u"unicode"_s, {}},
        {"portable", u"portable"_s, {}},
        {"operation", u"operation"_s, {}},
    };
    return benches;
}

// The five steps of the plan: a regular expression, Title Case, a number, the extension in lower case and
// an insert. Where the insert step cannot be made yet, a plain replace stands in for it and the report
// says so.
Rules::RuleSet FiveSteps(QString *note)
{
    Rules::RuleSet rules{{
        MakeStep(u"replace"_s, {{u"find"_s, u"(\\d+)-(\\d+)"_s}, {u"with"_s, u"$2-$1"_s}, {u"regex"_s, true}}),
        MakeStep(u"case"_s, {{u"to"_s, u"title"_s}}),
        MakeStep(u"number"_s, {{u"width"_s, 7}, {u"position"_s, u"suffix"_s}}),
        MakeStep(u"extension"_s, {{u"mode"_s, u"lower"_s}}),
        MakeStep(u"insert"_s, {{u"text"_s, u"new "_s}}),
    }};
    if (!Rules::CompiledRules(Rules::RuleSet{{rules.steps.last()}}).valid()) {
        rules.steps.last() = MakeStep(u"replace"_s, {{u"find"_s, u"draft"_s}, {u"with"_s, u"final"_s}});
        *note = u"plain replace in place of insert"_s;
    }
    return rules;
}

// A million empty files in a hundred folders, named from the generated names, made once.
struct MillionFiles {
    QTemporaryDir folder;
    QStringList entries;
    QString error;

    MillionFiles()
    {
        if (!folder.isValid()) {
            error = u"cannot make a temporary folder"_s;
            return;
        }
        constexpr int Count = 1000000;
        constexpr int Folders = 100;
        const QList<QString> &names = Names();
        entries.reserve(Count);
        std::fprintf(stderr, "making %d files in %s...\n", Count, qPrintable(folder.path()));
        for (int f = 0; f < Folders; ++f) {
            const QString sub = folder.path() + u"/folder %1/"_s.arg(f, 3, 10, QLatin1Char('0'));
            if (!QDir().mkpath(sub)) {
                error = u"cannot make "_s + sub;
                return;
            }
            for (int i = f; i < Count; i += Folders) {
                // The entry's number keeps the names of a folder apart.
                const QString &base = names.at(i % names.size());
                const Rules::NameParts parts = Rules::SplitName(base);
                QString name = parts.stem.toString() + u' ' + QString::number(i);
                if (parts.hasExtension)
                    name.append(u'.').append(parts.extension);
                const QString path = sub + name;
                const int fd
                    = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd < 0) {
                    error = u"cannot make "_s + path;
                    return;
                }
                ::close(fd);
                entries << path;
            }
        }
        // The new files written out and their folders read once, so that the first plan measured finds
        // the machine as the later ones do.
        ::sync();
        RunChoices choices;
        choices.operationText = u"Remove All Spaces in Filename"_s;
        PlanRun(entries, choices, RunParameters());
    }
};

// The plan of the million files: with the window's own operation (no rule set, the plan's own cost), with a
// number step alone, or with the five steps, to tell the steps' share from the plan's.
enum class PlanRules { WindowOperation, NumberOnly, FiveSteps };

void PlanMillion(benchmark::State &state, PlanRules which)
{
    QString note;
    const Rules::CompiledRules rules(
        which == PlanRules::FiveSteps ? FiveSteps(&note) : Rules::RuleSet{{MakeStep(u"number"_s, {{u"width"_s, 7}})}});
    if (!note.isEmpty())
        state.SetLabel(note.toStdString());
    if (!rules.valid()) {
        state.SkipWithError(qPrintable(u"the rule set cannot be made here: "_s + rules.problemText()));
        return;
    }
    static MillionFiles files;
    if (!files.error.isEmpty()) {
        state.SkipWithError(qPrintable(files.error));
        return;
    }
    RunChoices choices;
    choices.save = SaveOption::Rename;
    // Every file's name has a space: the window's operation renames every one of them too.
    choices.operationText = u"Replace User-Defined Character(s) in Filename"_s;
    RunParameters answers;
    answers.UserText = u" "_s;
    answers.ReplaceWith = u"_"_s;
    for (auto _ : state) {
        const std::unique_ptr<NameSource> names = rules.names();
        PlanOptions options;
        if (which != PlanRules::WindowOperation)
            options.names = names.get();
        QList<PlanItem> plan = PlanRun(files.entries, choices, answers, options);
        state.PauseTiming();
        // Every entry renamed, but for the dot files, which a run passes over.
        const PlanSummary summary = Summarize(plan);
        if (plan.size() != files.entries.size()
            || summary.count(PlanStatus::Renamed) + summary.count(PlanStatus::PassedOverHidden) != plan.size()) {
            state.SkipWithError(qPrintable(u"the plan does not rename every entry: "_s + SummaryText(summary)));
            break;
        }
        // Freed outside the timing, as the preview keeps its plan while it is shown.
        plan = QList<PlanItem>();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * files.entries.size());
}

// The five steps' names alone for the million entries, without the plan.
void NameMillion(benchmark::State &state)
{
    QString note;
    const Rules::CompiledRules rules(FiveSteps(&note));
    static MillionFiles files;
    if (!files.error.isEmpty()) {
        state.SkipWithError(qPrintable(files.error));
        return;
    }
    for (auto _ : state) {
        qsizetype named = 0;
        const std::unique_ptr<NameSource> names = rules.names();
        for (qsizetype i = 0; i < files.entries.size(); ++i)
            named += names->next(int(i + 1), files.entries.at(i)).name.size();
        benchmark::DoNotOptimize(named);
    }
    state.SetItemsProcessed(state.iterations() * files.entries.size());
}

// The time an expression that backtracks without end costs on one name before the library gives up and the
// row is refused: (a+)+$ on forty a's and a "!".
void CatastrophicExpression(benchmark::State &state)
{
    const Rules::CompiledRules rules(
        Rules::RuleSet{{MakeStep(u"replace"_s, {{u"find"_s, u"(a+)+$"_s}, {u"with"_s, u"x"_s}, {u"regex"_s, true}})}});
    const QString name = QString(40, u'a') + u'!';
    for (auto _ : state) {
        const NewName result = rules.apply(name, Rules::StepContext{});
        if (result.refusal.isEmpty()) {
            state.SkipWithError("the row was not refused");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void RegisterAll()
{
    for (const StepBench &bench : StepBenches())
        benchmark::RegisterBenchmark(bench.name, RunStep, bench.kind, bench.values, bench.asciiOnly);
    benchmark::RegisterBenchmark("replace/catastrophicRefused", CatastrophicExpression)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("names/fiveSteps/1000000files", NameMillion)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("plan/windowOperation/1000000files", PlanMillion, PlanRules::WindowOperation)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("plan/numberOnly/1000000files", PlanMillion, PlanRules::NumberOnly)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("plan/fiveSteps/1000000files", PlanMillion, PlanRules::FiveSteps)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char **argv)
{
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
