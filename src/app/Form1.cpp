#include "app/Form1.h"

#include "app/EditNamesDialog.h"
#include "app/FrameStyle.h"
#include "app/PlanComputation.h"
#include "app/PreviewDialog.h"
#include "app/RulesDialog.h"
#include "app/SafetyNet.h"
#include "engine/OperationNames.h"
#include "engine/ShorteningRun.h"
#include "filelist/AddFolder.h"
#include "filelist/AddingFiles.h"
#include "platform/Dialogs.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QUrl>

#include <utility>

namespace {

// Layout figures are in twips, 15 to a pixel.
int px(int twips)
{
    return (twips + 7) / 15;
}

template <typename Widget> Widget *place(QWidget *container, int left, int top, int width, int height)
{
    auto *widget = new Widget(container);
    widget->setGeometry(px(left), px(top), px(width), px(height));
    return widget;
}

QPushButton *button(QWidget *container, const QString &caption, int left, int top, int width, int height)
{
    auto *b = place<QPushButton>(container, left, top, width, height);
    b->setText(caption);
    b->setAccessibleName(caption);
    return b;
}

QGroupBox *frame(QWidget *container, const QString &caption, int left, int top, int width, int height)
{
    auto *f = place<QGroupBox>(container, left, top, width, height);
    f->setTitle(caption);
    f->setAccessibleName(caption);
    return f;
}

// Screen readers know a top-level widget of an unknown class only as a "filler"; the main window is
// announced as a window, named by its caption.
QAccessibleInterface *accessibleMainWindow(const QString &className, QObject *object)
{
    if (className == QLatin1String("Form1") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

Form1::Form1(Dialogs &dialogs, QString programFolder, QWidget *parent)
    : QWidget(parent), m_dialogs(dialogs), m_programFolder(std::move(programFolder))
{
    static const bool accessibleAsWindow = (QAccessible::installFactory(accessibleMainWindow), true);
    Q_UNUSED(accessibleAsWindow);
    createControls();
    attach(Controls{this, Combo1, Check1, Option1, Option2, Text1, ProgressBar1});
    connectHandlers();
    m_list.setView(this);
    connect(&m_list, &QAbstractItemModel::rowsInserted, this, [this] { listGrew(); });
}

Form1::~Form1()
{
    m_list.setView(nullptr);
}

void Form1::createControls()
{
    setFixedSize(px(8040), px(8805));
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    QFont standard(QStringLiteral("Arial"));
    standard.setPointSizeF(9);
    standard.setBold(true);
    setFont(standard);
    QFont buttonFont = standard;
    buttonFont.setPointSizeF(11.25);

    // Created in tab order.
    ListView1 = place<QTreeView>(this, 120, 120, 7800, 2535);
    ListView1->setModel(&m_list);
    ListView1->setSelectionModel(m_list.selectionModel());
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setItemsExpandable(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setToolTip(QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | line to "
                                         "right and out of window to reveal full names."));
    ListView1->setAccessibleName(QStringLiteral("File(s)"));
    ListView1->header()->setStretchLastSection(false);

    ProgressBar1 = place<ProgressBar>(this, 120, 8280, 7800, 405);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(true);
    ProgressBar1->setAlignment(Qt::AlignCenter);
    ProgressBar1->setDisplayedText(QStringLiteral("Progress Bar"));
    ProgressBar1->setAccessibleName(QStringLiteral("Progress"));

    Frame1 = frame(this, QStringLiteral("Shorten Option"), 120, 4965, 7800, 800);
    Combo1 = place<QComboBox>(Frame1, 240, 300, 7320, 345);
    Combo1->setEditable(false);
    Combo1->setAccessibleName(QStringLiteral("Shorten Option"));

    PushButton1 = button(this, QStringLiteral("Add File(s)"), 120, 2750, 3840, 405);
    PushButton4 = button(this, QStringLiteral("Add All Files In Folder"), 4080, 2750, 3840, 405);
    PushButton2 = button(this, QStringLiteral("Start Shortening"), 120, 7760, 7800, 405);

    Frame2 = frame(this, QStringLiteral("Match Option"), 120, 4230, 7800, 675);
    Check1 = place<QCheckBox>(Frame2, 240, 300, 1695, 255);
    Check1->setText(QStringLiteral("Match Case"));
    Check1->setAccessibleName(QStringLiteral("Match Case"));

    PushButton5 = button(this, QStringLiteral("Clear List"), 120, 3260, 3840, 405);
    PushButton6 = button(this, QStringLiteral("Load Sample/Example Files"), 4080, 3260, 3840, 405);
    PushButton3 = button(this, QStringLiteral("Remove Filenames Containing X"), 120, 3770, 3840, 405);
    PushButton11 = button(this, QStringLiteral("Remove Filenames Not Cont. X"), 4080, 3770, 3840, 405);

    Frame4 = frame(this, QStringLiteral("Save Option"), 120, 5820, 7800, 1815);
    Frame3 = frame(Frame4, QString(), 480, 510, 6840, 810);
    Frame3->setAccessibleName(QStringLiteral("Output folder"));
    Text1 = place<QLineEdit>(Frame3, 240, 300, 5670, 345);
    Text1->setAccessibleName(QStringLiteral("Output folder"));
    PushButton9 = button(Frame3, QStringLiteral("..."), 6000, 300, 600, 345);
    // "..." alone tells a screen-reader user nothing.
    PushButton9->setAccessibleName(QStringLiteral("Browse for output folder"));
    Option1 = place<QRadioButton>(Frame4, 240, 300, 3615, 255);
    Option1->setText(QStringLiteral("Save results to this folder:"));
    Option1->setAccessibleName(Option1->text());
    Option1->setChecked(true);
    Option2 = place<QRadioButton>(Frame4, 240, 1410, 3615, 255);
    Option2->setText(QStringLiteral("Save results in folder of original file"));
    Option2->setAccessibleName(Option2->text());

    for (QPushButton *b :
        {PushButton1, PushButton2, PushButton3, PushButton4, PushButton5, PushButton6, PushButton9, PushButton11}) {
        b->setFont(buttonFont);
        b->setMouseTracking(true);
        b->installEventFilter(this);
        m_handWidgets << b;
    }
    for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(Frame1), static_cast<QWidget *>(Frame2),
             static_cast<QWidget *>(Frame3), static_cast<QWidget *>(Frame4)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
        m_defaultPointerWidgets << w;
    }
    Text1->installEventFilter(this);
    // The list handles its own pointer, drops, double-clicks, the Delete key and the in-list drag.
    ListView1->setDragEnabled(false);
    ListView1->setAcceptDrops(true);
    ListView1->viewport()->setAcceptDrops(true);
    ListView1->viewport()->setMouseTracking(true);
    ListView1->viewport()->installEventFilter(this);
    ListView1->installEventFilter(this);

    // Commands beyond the buttons: a context menu on the list, and shortcuts for the whole window.
    PreviewAction = new QAction(QStringLiteral("Preview New Names..."), this);
    PreviewAction->setShortcut(QKeySequence(Qt::Key_F5));
    RulesAction = new QAction(QStringLiteral("Rename with Rules..."), this);
    RulesAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    EditNamesAction = new QAction(QStringLiteral("Edit Names as Text..."), this);
    EditNamesAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    UndoAction = new QAction(QStringLiteral("Undo Last Run"), this);
    UndoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    for (QAction *action : listMenuActions()) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The commands are found where the pointer rests, without the README.
    ListView1->setToolTip(ListView1->toolTip() + u'\n' + listMenuToolTipLine());

    // The frames, check box and option buttons share the window's white.
    for (QWidget *w : {static_cast<QWidget *>(Frame1), static_cast<QWidget *>(Frame2), static_cast<QWidget *>(Frame3),
             static_cast<QWidget *>(Frame4), static_cast<QWidget *>(Check1), static_cast<QWidget *>(Option1),
             static_cast<QWidget *>(Option2)}) {
        w->setAutoFillBackground(true);
        w->setBackgroundRole(QPalette::Window); // buttons would paint their own face colour
        w->setPalette(white);
    }
    // Deleted with the window, after the frames that use it.
    auto *frameStyle = new FrameStyle(QApplication::style()->name());
    frameStyle->setParent(this);
    for (QGroupBox *f : {Frame1, Frame2, Frame3, Frame4})
        f->setStyle(frameStyle);
}

void Form1::connectHandlers()
{
    // A run reads the shown operation for every file: the text is kept as it changes, before the click's
    // handler reads it.
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] {
        followShownOperation(Combo1->currentText());
        Combo1_Click();
    });
    connect(Combo1, &QComboBox::currentTextChanged, this, [this](const QString &text) { followShownOperation(text); });
    connect(Check1, &QCheckBox::stateChanged, this, [this] { Check1_Click(); });
    // An option reports a click when it becomes selected; the one it replaces has been cleared by then.
    connect(Option1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option_Click();
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            Option_Click();
    });
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    connect(PushButton1, &QPushButton::clicked, this, [this] { PushButton1_Click(m_list, m_dialogs); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { PushButton2_Click(*this, m_list, m_dialogs); });
    connect(PushButton3, &QPushButton::clicked, this, [this] { PushButton3_Click(*this, m_list, m_dialogs); });
    connect(PushButton4, &QPushButton::clicked, this, [this] { PushButton4_Click(*this, m_list, m_dialogs); });
    connect(PushButton5, &QPushButton::clicked, this, [this] { PushButton5_Click(*this, m_list, m_dialogs); });
    connect(PushButton11, &QPushButton::clicked, this, [this] { PushButton11_Click(*this, m_list, m_dialogs); });
    connect(ListView1, &QTreeView::pressed, this, [this] { ListView1_ItemClick(); });
    connect(PushButton6, &QPushButton::clicked, this, [this] { PushButton6_Click(); });
    connect(PushButton9, &QPushButton::clicked, this, [this] { PushButton9_Click(); });
    connect(ListView1, &QTreeView::customContextMenuRequested, this, [this](QPoint at) { showListMenu(at); });
    connect(PreviewAction, &QAction::triggered, this, [this] { previewNewNames(); });
    connect(RulesAction, &QAction::triggered, this, [this] { renameWithRules(); });
    connect(EditNamesAction, &QAction::triggered, this, [this] { editNamesAsText(); });
    connect(UndoAction, &QAction::triggered, this, [this] { undoLastRun(); });
}

QList<QAction *> Form1::listMenuActions() const
{
    return {PreviewAction, RulesAction, EditNamesAction, UndoAction};
}

QString Form1::listMenuToolTipLine() const
{
    QStringList commands;
    for (const QAction *action : listMenuActions()) {
        QString text = action->text();
        if (text.endsWith(QLatin1String("...")))
            text.chop(3);
        commands << QStringLiteral("%1 (%2)").arg(text, action->shortcut().toString(QKeySequence::NativeText));
    }
    return QStringLiteral("Right-click the list or press the Menu key for: ") + commands.join(QStringLiteral(", "))
        + u'.';
}

void Form1::showListMenu(QPoint position)
{
    QMenu menu(this);
    menu.addActions(listMenuActions());
    menu.exec(ListView1->viewport()->mapToGlobal(position));
}

void Form1::previewNewNames()
{
    PreviewNewNames(*this, m_list, m_dialogs, [this](const RunParameters &answers, QList<PlanItem> &numbered) {
        // The preview opens at once; its plan is computed off this thread while it shows how far it got.
        PlanComputation computation(m_list.texts(), ChoicesOf(*this));
        PreviewDialog preview(computation, this);
        computation.request(answers);
        if (preview.exec() != QDialog::Accepted)
            return false;
        if (preview.numbered())
            numbered = preview.plan();
        return true;
    });
}

void Form1::renameWithRules()
{
    if (runInProgress())
        return;
    const auto accepted
        = AcceptedPlan<RulesDialog>(m_list.texts(), ChoicesOf(*this), this, m_dialogs, Rules::LastRules());
    if (!accepted)
        return;
    const QList<PlanItem> &plan = *accepted;
    // The dialog is gone before the run begins: the window shows the run's progress.
    ApplyDialogPlan(*this, m_list, m_dialogs, plan, RulesOperationText);
}

void Form1::editNamesAsText()
{
    if (runInProgress())
        return;
    const auto accepted = AcceptedPlan<EditNamesDialog>(m_list.texts(), ChoicesOf(*this), this);
    if (!accepted)
        return;
    const QList<PlanItem> &plan = *accepted;
    ApplyDialogPlan(*this, m_list, m_dialogs, plan, EditOperationText);
}

void Form1::undoLastRun()
{
    UndoLastRun(*this, m_dialogs);
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListView1->viewport())
        return listViewportEvent(event) || QWidget::eventFilter(watched, event);
    if (watched == ListView1 && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        RemoveSelectedEntry(*this, m_list);
        return true;
    }
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::Enter || type == QEvent::HoverMove) {
        auto *widget = static_cast<QWidget *>(watched);
        if (m_handWidgets.contains(widget)) {
            if (!isBusy())
                setPointer(Pointer::Custom);
        } else if (m_defaultPointerWidgets.contains(widget)) {
            if (!isBusy())
                setPointer(Pointer::Default);
        }
    } else if (type == QEvent::FocusIn && watched == Text1) {
        // Deferred: a mouse click that gave the focus would otherwise place the cursor and undo it.
        QTimer::singleShot(0, Text1, [edit = Text1] { edit->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A long command running below this event sees the flag at its next yield and stops.
    markClosing();
    event->accept();
}

void Form1::makeVisible(int position)
{
    if (position >= 1 && position <= m_list.count())
        ListView1->scrollTo(m_list.index(position - 1));
}

int Form1::entryAt(QPoint point) const
{
    const QModelIndex index = ListView1->indexAt(point);
    return index.isValid() ? index.row() + 1 : 0;
}

// The list's own events; true when the event is fully handled here.
bool Form1::listViewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_drag.buttonPressed();
        return false; // the view still selects the entry under the pointer
    case QEvent::MouseMove: {
        const auto *move = static_cast<QMouseEvent *>(event);
        // A release that never reached the list (a box opened meanwhile) ends the drag all the same.
        if (move->buttons() == Qt::NoButton)
            m_drag.buttonReleased();
        m_drag.pointerMoved(m_list, *this, move->position().toPoint(), QCursor::pos().y());
        // While an entry is dragged the view must not move its own selection or start a drag of its own.
        return m_drag.active;
    }
    case QEvent::MouseButtonRelease:
        m_drag.buttonReleased();
        ListView1->viewport()->unsetCursor();
        return false;
    case QEvent::MouseButtonDblClick:
        RemoveSelectedEntry(*this, m_list);
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Only a list of local files can be dropped; anything else shows the refused pointer.
        auto *drag = static_cast<QDropEvent *>(event);
        const QMimeData *data = drag->mimeData();
        bool files = data && data->hasUrls();
        if (files) {
            files = false;
            for (const QUrl &url : data->urls())
                files = files || url.isLocalFile();
        }
        // The files are only listed, never taken: a source must not delete them after a "move".
        if (files && (drag->possibleActions() & Qt::CopyAction)) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else if (files && (drag->possibleActions() & Qt::LinkAction)) {
            drag->setDropAction(Qt::LinkAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        QStringList paths;
        if (drop->mimeData()) {
            for (const QUrl &url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
        }
        drop->setDropAction(drop->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
        drop->accept();
        // A dropped folder is walked with yields to the event loop; the drag source gets its answer first.
        QTimer::singleShot(0, this, [this, paths] { dropPaths(paths); });
        return true;
    }
    default:
        return false;
    }
}

void Form1::dropPaths(const QStringList &paths)
{
    ListView1_OLEDragDrop(paths, m_list, *this);
}

void Form1::ListView1_ItemClick()
{
    // The drag pointer is read from its file each time; without the file the pointer stays as it is.
    const QString dragIcon = m_programFolder + QStringLiteral("/drag.ico");
    if (QFile::exists(dragIcon)) {
        const QPixmap image(dragIcon);
        if (!image.isNull())
            ListView1->viewport()->setCursor(QCursor(image));
    }
    ListView1->setDragEnabled(false);
    m_drag.itemClicked(m_list);
}
