#include "app/EditNamesDialog.h"

#include "app/PlanComputation.h"
#include "app/PlanPanel.h"
#include "engine/NameLines.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Every line break the user makes is a new line of the text (a new block): Shift+Enter and pasted line
// separators would otherwise break a line on the screen that stays one line of the text.
class NamesEditor final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Ctrl+Tab leaves the text as Tab does (tabChangesFocus), the way out of a text box that takes tabs.
        if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
            && (event->modifiers() & Qt::ControlModifier)) {
            const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
            focusNextPrevChild(!back);
            event->accept();
            return;
        }
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & Qt::ShiftModifier)) {
            textCursor().insertBlock();
            ensureCursorVisible();
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    void insertFromMimeData(const QMimeData *source) override
    {
        if (!source->hasText())
            return;
        QString text = source->text();
        text.replace(QChar::LineSeparator, u'\n');
        insertPlainText(text);
        ensureCursorVisible();
    }
};

} // namespace

EditNamesDialog::EditNamesDialog(PlanComputation &computation, QWidget *parent)
    : PlanDialog(computation, QStringLiteral("Edit Names as Text"), parent)
{
    auto *editorLabel = new QLabel(QStringLiteral("&Names, one line for each file:"), this);
    editor = new NamesEditor(this);
    editor->setAccessibleName(QStringLiteral("Names"));
    editor->setAccessibleDescription(
        QStringLiteral("One line for each listed file, in the list's order. Control characters are written as \\xHH."));
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setWordWrapMode(QTextOption::NoWrap);
    // Tab leaves the text for the next control, as in a form.
    editor->setTabChangesFocus(true);
    editorLabel->setBuddy(editor);

    problems = ProblemLabel(this);
    problems->hide();

    // The names are in the text beside: the table leaves more room to what happens to them.
    panel->table->setColumnWidth(PlanModel::CurrentName, 170);
    panel->table->setColumnWidth(PlanModel::NewName, 170);

    auto *editorColumn = new QWidget(this);
    auto *editorLayout = new QVBoxLayout(editorColumn);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addWidget(editorLabel);
    editorLayout->addWidget(editor, 1);

    layout()->addWidget(problems);
    arrange(editorColumn, Qt::Horizontal);
    resize(1000, 600);

    QWidget *order[] = {editor, panel->table, panel->onlyProblems, panel->numberDuplicates, start, close};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    m_delay.setSingleShot(true);
    m_delay.setInterval(PlanDelayMs);
    connect(&m_delay, &QTimer::timeout, this, [this] { requestPlan(); });

    editor->setFocus();
    const QStringList &entries = m_computation.entries();
    if (entries.size() <= NamesMadeAtOnce) {
        auto *document = new QTextDocument(editor);
        document->setPlainText(NameLines::Text(entries));
        showNames(document);
        return;
    }
    // A million lines take seconds to make into a document: it is made on a thread of its own, where it
    // belongs to no window, and handed over whole.
    editor->setReadOnly(true);
    panel->showStale(QStringLiteral("Reading the names..."));
    m_loader.setMaxThreadCount(1);
    m_loader.start([this, entries, mainThread = thread()] {
        auto document = std::make_unique<QTextDocument>();
        document->setUndoRedoEnabled(false);
        QTextCursor cursor(document.get());
        constexpr qsizetype Chunk = 10'000;
        for (qsizetype first = 0; first < entries.size(); first += Chunk) {
            if (m_stopLoading.load())
                return;
            cursor.insertText(NameLines::Text(entries.mid(first, Chunk)));
        }
        document->moveToThread(mainThread);
        // Deleted with the call when the dialog goes before it is made.
        auto made = std::make_shared<std::unique_ptr<QTextDocument>>(std::move(document));
        QMetaObject::invokeMethod(
            this, [this, made] { showNames(made->release()); }, Qt::QueuedConnection);
    });
}

EditNamesDialog::~EditNamesDialog()
{
    m_stopLoading.store(true);
    m_loader.waitForDone();
}

void EditNamesDialog::showNames(QTextDocument *document)
{
    document->setUndoRedoEnabled(true);
    // The names as listed are the starting point: an undo in the editor stops there.
    document->setModified(false);
    document->setParent(editor);
    document->setDefaultFont(editor->font());
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    // The editor's own first document goes with this call.
    editor->setDocument(document);
    editor->setReadOnly(false);
    m_loaded = true;
    connect(editor, &QPlainTextEdit::textChanged, this, [this] { textChanged(); });
    requestPlan();
}

int EditNamesDialog::lineCount() const
{
    // Each line is a block; a last empty block is the final line feed (see NameLines::SplitLines).
    const QTextDocument *document = editor->document();
    const int blocks = document->blockCount();
    return document->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

void EditNamesDialog::textChanged()
{
    // The plan shown, or one still being computed, is no longer the text's: Start waits for the next,
    // asked for once the typing rests.
    planOutdated();
    m_computation.stop();
    const int lines = lineCount();
    const int needed = int(m_computation.entries().size());
    if (lines != needed) {
        m_delay.stop();
        problems->setText(LineCountText(lines, needed));
        problems->show();
        panel->showStale(QStringLiteral("No preview while the lines are not as many as the files."));
        return;
    }
    problems->hide();
    panel->showComputing(0, needed);
    m_delay.start();
}

void EditNamesDialog::requestPlan()
{
    if (!m_loaded)
        return;
    m_delay.stop();
    planOutdated();
    const int needed = int(m_computation.entries().size());
    if (lineCount() != needed) {
        m_computation.stop();
        return;
    }
    m_computation.setFirstRows(panel->lastRowInView() + 1);
    m_computation.requestEditedText(editor->document()->toRawText());
    panel->showComputing(0, needed);
}

QString LineCountText(int lines, int needed)
{
    const QString have = lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines);
    const QString want = needed == 1 ? QStringLiteral("1 is needed") : QStringLiteral("%1 are needed").arg(needed);
    return QStringLiteral("The text has %1, but %2: one line for each file, in the list's order.").arg(have, want);
}
