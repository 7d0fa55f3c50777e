#pragma once

#include "app/ProgressBar.h"
#include "app/WindowRunPort.h"
#include "filelist/FileList.h"
#include "filelist/ListEditing.h"

#include <QWidget>

class Dialogs;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeView;

// The main window. It owns the controls and the file list, forwards each control event to its handler,
// and offers the long commands the window services they need (WindowRunPort).
class Form1 final : public QWidget, public WindowRunPort, private FileListView {
    Q_OBJECT

public:
    Form1(Dialogs &dialogs, QString programFolder, QWidget *parent = nullptr);
    ~Form1() override;

    // Start-up: skin, titles, pointer image, sample record, list column, operation list, restored choices.
    void Form_Load();
    void ApplySkin();
    void SetShortTitle();
    static QString ShortTitle(const QString &productTitle);
    static QString GetDesktopFolder();

    // Button handlers that belong to the window itself.
    void PushButton6_Click();
    void PushButton9_Click();

    // The list's context menu: the preview of the new names (F5), renaming by rules (Ctrl+R), the names
    // edited as text (Ctrl+E) and the undo of the last run (Ctrl+Z); the shortcuts work anywhere in the
    // window.
    void showListMenu(QPoint position);
    void previewNewNames();
    void renameWithRules();
    void editNamesAsText();
    void undoLastRun();
    QAction *PreviewAction = nullptr;
    QAction *RulesAction = nullptr;
    QAction *EditNamesAction = nullptr;
    QAction *UndoAction = nullptr;
    // The context menu's commands in their order.
    QList<QAction *> listMenuActions() const;
    // The line the list's tooltip gains: the context menu's commands with their shortcuts.
    QString listMenuToolTipLine() const;

    // Files dropped on the list from the desktop.
    void dropPaths(const QStringList &paths);

    // Choice handlers: each stores its choice at once.
    void Combo1_Click();
    void Check1_Click();
    void Option_Click();
    void Text1_Change();

    FileList &fileList() { return m_list; }
    Dialogs &dialogs() { return m_dialogs; }
    const QString &programFolder() const { return m_programFolder; }
    bool skinApplied() const { return m_skinApplied; }

    QTreeView *ListView1 = nullptr;
    ProgressBar *ProgressBar1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QComboBox *Combo1 = nullptr;
    QPushButton *PushButton1 = nullptr;
    QPushButton *PushButton4 = nullptr;
    QPushButton *PushButton2 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QCheckBox *Check1 = nullptr;
    QPushButton *PushButton5 = nullptr;
    QPushButton *PushButton6 = nullptr;
    QPushButton *PushButton3 = nullptr;
    QPushButton *PushButton11 = nullptr;
    QGroupBox *Frame4 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *PushButton9 = nullptr;
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    void applyFrame3Rule();
    void setOptionState(QRadioButton *option, bool selected);
    bool listViewportEvent(QEvent *event);
    void ListView1_ItemClick();

    // FileListView
    void makeVisible(int position) override;
    int entryAt(QPoint point) const override;

    Dialogs &m_dialogs;
    QString m_programFolder;
    FileList m_list;
    bool m_skinApplied = false;
    ListDrag m_drag;

    QList<QWidget *> m_handWidgets;
    QList<QWidget *> m_defaultPointerWidgets;
};
