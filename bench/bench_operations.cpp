#include "engine/OperationCatalogue.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

#include <array>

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
    quint64 m_state = 20240601;
};

// About a thousand names of 10 to 120 characters, as a download or camera folder holds them: words
// (some accented), numbers, single and doubled spaces, no-break spaces, dashes and the odd emoji.
QList<QString> GeneratedNames()
{
    const std::array words{u"Report"_s, u"holiday"_s, u"IMG"_s, u"Café"_s, u"résumé"_s, u"Übersicht"_s, u"final"_s,
        u"draft"_s, u"Ångström"_s, u"naïve"_s, u"Meeting"_s, u"notes"_s, u"Track"_s, u"VID"_s, u"scan"_s, u"invoice"_s,
        u"Zoë"_s, u"copy"_s};
    const std::array separators{u" "_s, u" "_s, u" "_s, u"  "_s, u"\u00A0"_s, u"-"_s, u"_"_s, u" - "_s, u"."_s};
    const std::array emoji{u"\U0001F600"_s, u"\U0001F3B5"_s, u"\u2764\uFE0F"_s};
    const std::array extensions{u".txt"_s, u".jpg"_s, u".mp3"_s, u".pdf"_s, u".docx"_s, u".JPG"_s};

    SplitMix random;
    QList<QString> names;
    names.reserve(1000);
    while (names.size() < 1000) {
        const QString &extension = extensions[random.below(int(extensions.size()))];
        // Room for the extension and a possible stray no-break space at the end.
        const int target = 10 + random.below(111) - int(extension.size()) - 1;
        QString name;
        if (random.below(10) == 0)
            name += u" "_s; // a stray leading space
        const auto tooShort = [&] { return name.size() + extension.size() < 14; };
        while (name.size() < target || tooShort()) {
            QString token;
            const int kind = random.below(16);
            if (kind < 4)
                token = QString::number(random.below(100000));
            else if (kind == 4)
                token = emoji[random.below(int(emoji.size()))];
            else
                token = words[random.below(int(words.size()))];
            const QString &separator = separators[random.below(int(separators.size()))];
            const bool fits = name.size() + separator.size() + token.size() <= target;
            if (!fits && !tooShort())
                break;
            if (!name.isEmpty() && !name.endsWith(u' '))
                name += separator;
            name += token;
        }
        if (random.below(10) == 0)
            name += u"\u00A0"_s; // a stray trailing space
        names << name + extension;
    }
    return names;
}

const QList<QString> &Names()
{
    static const QList<QString> names = GeneratedNames();
    return names;
}

void RunOperation(benchmark::State &state, const CatalogueEntry *entry, bool matchCase)
{
    const QList<QString> &names = Names();
    const RunParameters p{u"_"_s, u" - "_s, u"3"_s};
    for (auto _ : state) {
        for (const QString &name : names) {
            QString result = entry->apply(name, p, matchCase);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}

void RegisterOperations()
{
    for (const CatalogueEntry &entry : OperationCatalogue()) {
        // Named by the operation's key, as --apply takes it: a new row of the catalogue is measured too.
        const std::string name = entry.key.toStdString();
        if (entry.asks.userText) {
            benchmark::RegisterBenchmark((name + "/ignoreCase").c_str(), RunOperation, &entry, false);
            benchmark::RegisterBenchmark((name + "/matchCase").c_str(), RunOperation, &entry, true);
        } else {
            benchmark::RegisterBenchmark(name.c_str(), RunOperation, &entry, false);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    RegisterOperations();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
