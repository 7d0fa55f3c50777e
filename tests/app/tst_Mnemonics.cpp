#include "app/EditNamesDialog.h"
#include "app/Form1.h"
#include "app/PlanComputation.h"
#include "app/PreviewDialog.h"
#include "app/RulesDialog.h"
#include "rules/RuleSet.h"

#include "WindowFixture.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace {

// The letter "&x" makes the Alt key's mnemonic of a text; none for a text without one ("&&" is a "&").
QChar Mnemonic(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) != u'&')
            return text.at(i + 1).toLower();
        ++i;
    }
    return {};
}

// The mnemonics one Alt key press chooses among, with the texts that carry them.
using Mnemonics = QMultiMap<QChar, QString>;

void Add(Mnemonics &found, const QString &text)
{
    if (const QChar letter = Mnemonic(text); !letter.isNull())
        found.insert(letter, text);
}

// What `top` shows that answers an Alt key: its visible buttons and check boxes, the labels that stand for
// a buddy, its group boxes and the titles of its menu bar. Each menu is a place of its own.
QList<Mnemonics> Collect(QWidget *top)
{
    Mnemonics window;
    QList<Mnemonics> places;
    for (QWidget *widget : top->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(top))
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            Add(window, button->text());
        else if (auto *label = qobject_cast<QLabel *>(widget); label && label->buddy())
            Add(window, label->text());
        else if (auto *box = qobject_cast<QGroupBox *>(widget))
            Add(window, box->title());
        else if (auto *bar = qobject_cast<QMenuBar *>(widget))
            for (const QAction *action : bar->actions())
                Add(window, action->text());
    }
    places << window;
    for (QMenu *menu : top->findChildren<QMenu *>()) {
        Mnemonics items;
        for (const QAction *action : menu->actions())
            Add(items, action->text());
        places << items;
    }
    return places;
}

// "t: Dele&te, &To:" for each letter given to more than one text.
QStringList Duplicates(QWidget *top)
{
    QStringList found;
    for (const Mnemonics &place : Collect(top))
        for (const QChar letter : place.uniqueKeys())
            if (place.count(letter) > 1)
                found << QStringLiteral("%1: %2").arg(letter, QStringList(place.values(letter)).join(u", "));
    return found;
}

Rules::RuleSet EveryKind()
{
    Rules::RuleSet rules;
    for (const Rules::StepKind &kind : Rules::StepKinds())
        rules.steps << Rules::NewStep(kind);
    return rules;
}

} // namespace

// Each Alt-key mnemonic once in each window of the program, as it shows itself: the rules dialog shows the
// fields of the selected step, so each kind of step is looked at selected.
class TestMnemonics : public ShownWindowTest {
    Q_OBJECT

private slots:
    void eachMnemonicOnce_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("step");
        QTest::newRow("main window") << u"main"_qs << -1;
        QTest::newRow("preview") << u"preview"_qs << -1;
        QTest::newRow("edit names") << u"edit"_qs << -1;
        QTest::newRow("rules, no step") << u"rules"_qs << -1;
        const QList<Rules::StepKind> kinds = Rules::StepKinds();
        for (int i = 0; i < kinds.size(); ++i)
            QTest::addRow("rules, %s step", qPrintable(kinds.at(i).kind)) << u"rules"_qs << i;
    }

    void eachMnemonicOnce()
    {
        QFETCH(QString, window);
        QFETCH(int, step);
        PlanComputation computation(QStringList(), ChoicesOf(w()));
        std::unique_ptr<QDialog> dialog;
        if (window == u"preview"_qs) {
            dialog = std::make_unique<PreviewDialog>(computation, &w());
        } else if (window == u"edit"_qs) {
            dialog = std::make_unique<EditNamesDialog>(computation, &w());
        } else if (window == u"rules"_qs) {
            auto rules = std::make_unique<RulesDialog>(
                computation, f->dialogs, step < 0 ? Rules::RuleSet() : EveryKind(), &w());
            rules->steps->setCurrentRow(step);
            dialog = std::move(rules);
        }
        QWidget *top = dialog ? static_cast<QWidget *>(dialog.get()) : &w();
        top->show();
        QVERIFY(QTest::qWaitForWindowExposed(top));
        const QStringList duplicates = Duplicates(top);
        QVERIFY2(duplicates.isEmpty(), qPrintable(u"mnemonics given twice:\n"_qs + duplicates.join(u'\n')));
    }
};

QTEST_MAIN(TestMnemonics)
#include "tst_Mnemonics.moc"
