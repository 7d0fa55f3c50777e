/*
 * Tests the "unicode" and "portable" rename steps: their field descriptions, the names they
 * produce, the checks on replacement strings, and use of one compiled rule set from several
 * threads. OneStep builds a single-step RuleSet from a kind's defaults plus overrides, and
 * CompiledRules compiles it. Applied then runs apply with a default StepContext and turns a
 * refusal into "refused: <why>" text, so table rows compare plain strings. The data slots feed
 * their rows to the matching test slot through QFETCH.
 */
#include "rules/RuleSet.h"

#include <QTest>

#include <optional>
#include <thread>

using namespace Rules;

namespace {

// A rule set of one step of `kind`, its fields at their defaults except those given.
CompiledRules OneStep(const QString &kind, const QJsonObject &values, std::optional<Scope> scope = std::nullopt)
{
    // `kind` must name a registered step kind.
    const StepKind *stepKind = FindStepKind(kind);
    Q_ASSERT(stepKind);
    Step step = NewStep(*stepKind);
    // Given values replace the defaults key by key; keys not given keep the values NewStep set.
    for (auto it = values.begin(); it != values.end(); ++it)
        step.values.insert(it.key(), it.value());
    // Without a scope, the step keeps the kind's default scope.
    if (scope)
        step.scope = *scope;
    return CompiledRules(RuleSet{{step}});
}

// What the rules make of the name: the new name, or "refused: <why>".
QString Applied(const CompiledRules &rules, const QString &name)
{
    const NewName result = rules.apply(name, StepContext());
    // An empty refusal means the name was accepted.
    return result.refusal.isEmpty() ? result.name : QStringLiteral("refused: ") + result.refusal;
}

// Halves of a surrogate pair, to stand alone.
const QChar High(0xD800);
const QChar Low(0xDC00);

// Each "a" is one UTF-8 byte, so A(n) is exactly n bytes in the length rows.
QString A(int count)
{
    return QString(count, u'a');
}

} // namespace

class TestCharacterSteps : public QObject {
    Q_OBJECT

private slots:
    // Both kinds describe themselves completely, and their defaults make a working step.
    void kindsAreComplete_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("unicode") << QStringLiteral("unicode")
                                 << QStringList{QStringLiteral("form"), QStringLiteral("replacement")};
        QTest::newRow("portable") << QStringLiteral("portable")
                                  << QStringList{QStringLiteral("replacement"), QStringLiteral("maxBytes")};
    }
    void kindsAreComplete()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, keys);
        const StepKind *stepKind = FindStepKind(kind);
        QVERIFY(stepKind);
        QStringList declared;
        for (const Field &field : stepKind->fields) {
            declared << field.key;
            // Every label carries an "&", the Qt mnemonic marker.
            QVERIFY2(field.label.contains(u'&'), qPrintable(field.label));
            // choiceTexts runs parallel to choices, one display text per value.
            QCOMPARE(field.choiceTexts.size(), field.choices.size());
            if (field.type == Field::Type::Choice)
                QVERIFY(field.choices.contains(field.defaultValue.toString()));
            if (field.type == Field::Type::Integer) {
                QVERIFY(field.minimum <= field.defaultValue.toInteger());
                QVERIFY(field.defaultValue.toInteger() <= field.maximum);
            }
        }
        // The comparison checks both the exact set of keys and their order.
        QCOMPARE(declared, keys);
        const Step step = NewStep(*stepKind);
        // Defaults alone must compile, and they must give a non-empty summary line.
        QVERIFY(CompiledRules(RuleSet{{step}}).valid());
        QVERIFY(!stepKind->line(step.values).isEmpty());
    }

    void unicodeDefaultsToTheWholeName()
    {
        // "unicode" applies to the whole name by default. "portable" does not take a scope at all.
        QCOMPARE(FindStepKind(QStringLiteral("unicode"))->defaultScope, Scope::Name);
        QVERIFY(FindStepKind(QStringLiteral("unicode"))->scoped);
        QVERIFY(!FindStepKind(QStringLiteral("portable"))->scoped);
    }

    void unicodeForms_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("scope");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        const int name = int(Scope::Name);
        const QString none;
        // macOS writes names decomposed: "e" followed by the combining acute accent.
        QTest::newRow("nfc/macos") << "nfc" << none << name << QStringLiteral("Ame\u0301lie.txt")
                                   << QStringLiteral("Am\u00E9lie.txt");
        QTest::newRow("nfd/macos") << "nfd" << none << name << QStringLiteral("Am\u00E9lie.txt")
                                   << QStringLiteral("Ame\u0301lie.txt");
        // NFD splits the Hangul syllable into its two jamo.
        QTest::newRow("nfd/hangul") << "nfd" << none << name << QStringLiteral("\uAC00.txt")
                                    << QStringLiteral("\u1100\u1161.txt");
        QTest::newRow("nfc/ascii") << "nfc" << none << name << "plain name.txt"
                                   << "plain name.txt";
        QTest::newRow("nfc/empty") << "nfc" << none << name << ""
                                   << "";
        QTest::newRow("nfd/empty") << "nfd" << none << name << ""
                                   << "";
        QTest::newRow("ascii/empty") << "ascii" << none << name << ""
                                     << "";
        // The step passes the lone surrogate on, and the rule set then refuses the result as
        // invalid Unicode.
        QTest::newRow("nfc/lone-surrogate")
            << "nfc" << none << name << (QStringLiteral("a") + High + QStringLiteral("b"))
            << "refused: the new name is not valid Unicode (a lone surrogate)";

        // Plain ASCII passes through, and the replacement is never used.
        QTest::newRow("ascii/plain") << "ascii"
                                     << "_" << name << "a b-c.txt"
                                     << "a b-c.txt";
        QTest::newRow("ascii/french") << "ascii" << none << name << QStringLiteral("Cr\u00E8me Br\u00FBl\u00E9e.txt")
                                      << "Creme Brulee.txt";
        QTest::newRow("ascii/decomposed")
            << "ascii" << none << name << QStringLiteral("Ame\u0301lie.txt") << "Amelie.txt";
        // "ß" becomes "ss", while "ö" and "ü" lose their marks and become "o" and "u".
        QTest::newRow("ascii/german") << "ascii" << none << name
                                      << QStringLiteral("Gr\u00F6\u00DFe Stra\u00DFe M\u00FCller.txt")
                                      << "Grosse Strasse Muller.txt";
        // Letters such as Æ, Ø and Ł, which have no decomposition, still get an ASCII spelling.
        QTest::newRow("ascii/nordic") << "ascii" << none << name
                                      << QStringLiteral("\u00C6sir \u00D8re \u0141\u00F3d\u017A") << "AEsir Ore Lodz";
        QTest::newRow("ascii/russian") << "ascii"
                                       << "_" << name
                                       << QStringLiteral(
                                              "\u0429\u0443\u043A\u0430 \u041E\u0431\u044A\u0435\u043A\u0442.txt")
                                       << "Shchuka Obyekt.txt";
        QTest::newRow("ascii/greek") << "ascii"
                                     << "_" << name << QStringLiteral("\u03A8\u03C5\u03C7\u03AE.txt") << "Psychi.txt";
        QTest::newRow("ascii/kana") << "ascii"
                                    << "_" << name << QStringLiteral("\u30AB\u30BF\u30AB\u30CA") << "katakana";
        // Han has no one reading: it goes like any other character without an ASCII form.
        QTest::newRow("ascii/han-removed")
            << "ascii" << none << name << QStringLiteral("\u62A5\u544A 2024.pdf") << " 2024.pdf";
        QTest::newRow("ascii/han-replaced") << "ascii"
                                            << "_" << name << QStringLiteral("\u62A5\u544A 2024.pdf") << "_ 2024.pdf";
        // A run of characters without an ASCII form gets one replacement, not one per character:
        // the two emoji here become a single "_".
        QTest::newRow("ascii/emoji") << "ascii"
                                     << "_" << name << QStringLiteral("party \U0001F389\U0001F389.txt")
                                     << "party _.txt";
        // An emoji with its skin-tone modifier counts as one run.
        QTest::newRow("ascii/emoji-modifier") << "ascii"
                                              << "-" << name << QStringLiteral("\U0001F44D\U0001F3FDok") << "-ok";
        // The whole family sequence, zero-width joiners included, becomes one "_".
        QTest::newRow("ascii/emoji-family")
            << "ascii"
            << "_" << name << QStringLiteral("a\U0001F468\u200D\U0001F469\u200D\U0001F467b") << "a_b";
        // "™™" gives a single "_", and the "a" between the runs keeps them apart.
        QTest::newRow("ascii/runs") << "ascii"
                                    << "_" << name << QStringLiteral("\u2122a\u2122\u2122b") << "_a_b";
        // A full-width slash becomes "/", which no name can hold: it goes too.
        QTest::newRow("ascii/slash") << "ascii"
                                     << "_" << name << QStringLiteral("a\uFF0Fb") << "a_b";
        // Each lone surrogate is replaced on its own; the "b" between them keeps them from
        // pairing.
        QTest::newRow("ascii/lone-surrogate")
            << "ascii"
            << "_" << name << (QStringLiteral("a") + High + QStringLiteral("b") + Low) << "a_b_";
        // Stem scope touches only the text before the extension, so "É" survives. Extension scope
        // is the opposite.
        QTest::newRow("ascii/stem") << "ascii" << none << int(Scope::Stem) << QStringLiteral("\u00E9t\u00E9.\u00C9")
                                    << QStringLiteral("ete.\u00C9");
        QTest::newRow("ascii/extension") << "ascii" << none << int(Scope::Extension)
                                         << QStringLiteral("\u00E9t\u00E9.\u00C9") << QStringLiteral("\u00E9t\u00E9.E");
        // The step may make "/" of its replacement; the rule set refuses such a name.
        QTest::newRow("ascii/replacement-slash")
            << "ascii"
            << "/" << name << QStringLiteral("\u2122") << "refused: the new name holds \"/\"";
    }
    void unicodeForms()
    {
        QFETCH(QString, form);
        QFETCH(QString, replacement);
        QFETCH(int, scope);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Scope(scope) turns the column's int back into the enum.
        const CompiledRules rules = OneStep(QStringLiteral("unicode"),
            QJsonObject{{QStringLiteral("form"), form}, {QStringLiteral("replacement"), replacement}}, Scope(scope));
        QVERIFY2(rules.valid(), qPrintable(rules.problemText()));
        QCOMPARE(Applied(rules, name), expected);
    }

    void portableNames_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");

        QTest::newRow("plain") << "_" << 255 << "a b.txt"
                               << "a b.txt";
        QTest::newRow("empty") << "_" << 255 << ""
                               << "";
        QTest::newRow("punctuation") << "_" << 255 << "a<b>c:d\"e/f\\g|h?i*j.txt"
                                     << "a_b_c_d_e_f_g_h_i_j.txt";
        QTest::newRow("per-character") << "-" << 255 << "a??b"
                                       << "a--b";
        // An empty replacement simply removes the character.
        QTest::newRow("removed") << "" << 255 << "what?.txt"
                                 << "what.txt";
        // Tab, U+0001 and DEL (U+007F) are all replaced.
        QTest::newRow("controls") << "_" << 255 << QStringLiteral("a\u0001b\tc\u007Fd") << "a_b_c_d";
        QTest::newRow("nul") << "_" << 255 << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << "a_b";
        // The low surrogate and the trailing high surrogate are each replaced. The valid pair in
        // the next row stays.
        QTest::newRow("lone-surrogate") << "_" << 255
                                        << (QStringLiteral("a") + Low + QStringLiteral("b") + QChar(0xD83D)) << "a_b_";
        QTest::newRow("pair-stays") << "_" << 255 << QStringLiteral("a\U0001F600") << QStringLiteral("a\U0001F600");
        // Trailing dots and spaces are stripped, even when they come from the replacement, as in
        // the next row.
        QTest::newRow("trailing") << "_" << 255 << "name. . "
                                  << "name";
        QTest::newRow("trailing-after-replacement") << "." << 255 << "name?"
                                                    << "name";
        // A name made only of dots ends up empty.
        QTest::newRow("only-dots") << "_" << 255 << "..."
                                   << "";
        QTest::newRow("dot-dot") << "_" << 255 << ".."
                                 << "";
        QTest::newRow("hidden-stays") << "_" << 255 << ".bashrc"
                                      << ".bashrc";

        // A device name gets "_" added after its base: the text before the first dot, compared
        // ignoring case. For example, "Com1.tar.gz" becomes "Com1_.tar.gz".
        QTest::newRow("reserved") << "_" << 255 << "CON"
                                  << "CON_";
        QTest::newRow("reserved/extension") << "_" << 255 << "con.txt"
                                            << "con_.txt";
        QTest::newRow("reserved/first-dot") << "_" << 255 << "Com1.tar.gz"
                                            << "Com1_.tar.gz";
        QTest::newRow("reserved/lpt") << "~" << 255 << "lPt9"
                                      << "lPt9~";
        // A space between the device name and the dot still counts as reserved.
        QTest::newRow("reserved/space-before-dot") << "_" << 255 << "NUL .txt"
                                                   << "NUL_ .txt";
        // A superscript digit after "COM" is treated as reserved too.
        QTest::newRow("reserved/superscript")
            << "_" << 255 << QStringLiteral("COM\u00B9.txt") << QStringLiteral("COM\u00B9_.txt");
        // The trailing dot is stripped first, which leaves "aux", and that still gets its mark.
        QTest::newRow("reserved/after-trailing-dot") << "_" << 255 << "aux."
                                                     << "aux_";
        // When the replacement can't serve as the mark, as with empty or ".", "_" is used instead,
        // so the name stops being reserved.
        QTest::newRow("reserved/empty-replacement") << "" << 255 << "prn.txt"
                                                    << "prn_.txt";
        QTest::newRow("reserved/dot-replacement") << "." << 255 << "prn.txt"
                                                  << "prn_.txt";
        // "nul" plus "x." gives "nulx.", and the trailing dot is then stripped.
        QTest::newRow("reserved/mark-ends-with-dot") << "x." << 255 << "nul"
                                                     << "nulx";
        // Only exact device names count: a longer base, COM10, a leading dot or a prefix is not
        // reserved.
        QTest::newRow("not-reserved/longer") << "_" << 255 << "CONSOLE.txt"
                                             << "CONSOLE.txt";
        QTest::newRow("not-reserved/com10") << "_" << 255 << "com10"
                                            << "com10";
        QTest::newRow("not-reserved/hidden") << "_" << 255 << ".con"
                                             << ".con";
        QTest::newRow("not-reserved/prefix") << "_" << 255 << "xcon.txt"
                                             << "xcon.txt";

        // 254 bytes and a two-byte "é": the "é" goes whole.
        QTest::newRow("cut/two-byte") << "_" << 255 << A(254) + QStringLiteral("\u00E9") << A(254);
        // 249 + 2 + 4 bytes is exactly 255, so nothing is cut.
        QTest::newRow("cut/fits") << "_" << 255 << A(249) + QStringLiteral("\u00E9.txt")
                                  << A(249) + QStringLiteral("\u00E9.txt");
        // 250 + 2 + 4 bytes is 256, so the cut comes from the stem, and ".txt" is kept.
        QTest::newRow("cut/keeps-extension")
            << "_" << 255 << A(250) + QStringLiteral("\u00E9.txt") << A(250) + QStringLiteral(".txt");
        // 251 + 4 bytes fits exactly; in the next row, 252 + 4 bytes does not, and the four-byte
        // emoji goes.
        QTest::newRow("cut/emoji-fits") << "_" << 255 << A(251) + QStringLiteral("\U0001F600")
                                        << A(251) + QStringLiteral("\U0001F600");
        QTest::newRow("cut/emoji-goes") << "_" << 255 << A(252) + QStringLiteral("\U0001F600") << A(252);
        // A letter and its accent go together.
        QTest::newRow("cut/grapheme") << "_" << 255 << A(253) + QStringLiteral("e\u0301") << A(253);
        // "e" plus two accents is 5 bytes, and that grapheme alone exceeds the 2-byte limit, so
        // only the 1-byte "e" remains.
        QTest::newRow("cut/one-grapheme-too-long") << "_" << 2 << QStringLiteral("e\u0301\u0301") << "e";
        // The 4-byte emoji can't fit in 3 bytes, so the name becomes empty.
        QTest::newRow("cut/nothing-fits") << "_" << 3 << QStringLiteral("\U0001F600") << "";
        // The extension alone is too long, so it is cut from its end: "a." plus 253 "x" is 255
        // bytes.
        QTest::newRow("cut/extension-too-long")
            << "_" << 255 << QStringLiteral("a.") + QString(300, u'x') << QStringLiteral("a.") + QString(253, u'x');
        // Cutting to 5 bytes leaves "abc  ", and its trailing spaces are then stripped.
        QTest::newRow("cut/trailing-space") << "_" << 5 << "abc   d"
                                            << "abc";
        // Of 8 bytes, ".txt" takes 4, which leaves the stem "abc ". The space is kept because it
        // is no longer at the end of the name.
        QTest::newRow("cut/space-inside") << "_" << 8 << "abc   d.txt"
                                          << "abc .txt";
        // A 7-byte limit leaves the stem 3 bytes, "CON", a device name. "CON_" would not fit, so
        // the stem is cut to "CO".
        QTest::newRow("cut/makes-device-name") << "_" << 7 << "CONSOLE.txt"
                                               << "CO.txt";
        // Here "con_" would need 4 bytes, so the name is cut to "co" instead of being marked.
        QTest::newRow("cut/takes-the-mark") << "_" << 3 << "con"
                                            << "co";
    }
    void portableNames()
    {
        QFETCH(QString, replacement);
        QFETCH(int, maxBytes);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const CompiledRules rules = OneStep(QStringLiteral("portable"),
            QJsonObject{{QStringLiteral("replacement"), replacement}, {QStringLiteral("maxBytes"), maxBytes}});
        QVERIFY2(rules.valid(), qPrintable(rules.problemText()));
        const QString result = Applied(rules, name);
        QCOMPARE(result, expected);
        // Every row, whatever its expected text, must also stay within the byte limit.
        QVERIFY(result.toUtf8().size() <= maxBytes);
    }

    // A replacement the step would itself have to replace cannot make names other systems store.
    void portableReplacementMustBeStorable_data()
    {
        QTest::addColumn<QString>("replacement");
        // Each of these is a character the step itself would replace, so the rule set is invalid,
        // and the problem text names the step by its number.
        QTest::newRow("colon") << ":";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("control") << "\t";
        QTest::newRow("lone-surrogate") << QString(High);
    }
    void portableReplacementMustBeStorable()
    {
        QFETCH(QString, replacement);
        const CompiledRules rules
            = OneStep(QStringLiteral("portable"), QJsonObject{{QStringLiteral("replacement"), replacement}});
        QVERIFY(!rules.valid());
        QCOMPARE(rules.problemText(),
            QStringLiteral("Step 1: the replacement holds a character other systems cannot store"));
    }

    // One rule set used by several threads at once (the preview computes off the window's thread) gives
    // each the answers it gives one thread.
    void severalThreadsGetTheSameNames()
    {
        const StepKind *unicode = FindStepKind(QStringLiteral("unicode"));
        // The chain is the "unicode" step in ASCII form, then "portable" with its defaults.
        Step ascii = NewStep(*unicode);
        ascii.values.insert(QStringLiteral("form"), QStringLiteral("ascii"));
        ascii.values.insert(QStringLiteral("replacement"), QStringLiteral("_"));
        const Step portable = NewStep(*FindStepKind(QStringLiteral("portable")));
        const CompiledRules rules(RuleSet{{ascii, portable}});
        QVERIFY(rules.valid());

        QStringList names;
        // The names differ only in their number, which gives each thread 200 distinct inputs.
        for (int i = 0; i < 200; ++i)
            names << QStringLiteral("Stra\u00DFe %1 \u0429\u0443\u043A\u0430 \u03A8\u03C5\u03C7\u03AE \u62A5 "
                                    "\U0001F389 Ame\u0301lie?.txt")
                         .arg(i);
        QStringList expected;
        for (const QString &name : names)
            expected << Applied(rules, name);
        // The "unicode" step turns both "报" and the emoji into "_", and "portable" then replaces
        // "?" with "_".
        QCOMPARE(expected.first(), QStringLiteral("Strasse 0 Shchuka Psychi _ _ Amelie_.txt"));

        constexpr int Threads = 4;
        QList<QStringList> results(Threads);
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            // Threads share names, rules and expected, and only read them. Each thread writes only
            // its own results[t].
            threads.emplace_back([&, t] {
                for (int round = 0; round < 20; ++round) {
                    QStringList got;
                    for (const QString &name : names)
                        got << Applied(rules, name);
                    // The first round is stored, and so is any round that differs, so a mismatch
                    // in any round reaches the final comparison.
                    if (round == 0 || got != expected)
                        results[t] = got;
                }
            });
        }
        // Every thread is joined before results is read.
        for (std::thread &thread : threads)
            thread.join();
        for (const QStringList &got : results)
            QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestCharacterSteps)
#include "tst_CharacterSteps.moc"
