#pragma once

#include "filelist/PackedText.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QPoint>

#include <vector>

// What the list needs of the view that shows it: scrolling an entry into view and finding the entry
// under a point. Positions are 1-based; 0 means none.
class FileListView {
public:
    virtual ~FileListView() = default;
    virtual void makeVisible(int position) = 0;
    virtual int entryAt(QPoint point) const = 0;
};

// The ordered list of file paths the program works on, as a one-column item model. Entries are texts,
// stored exactly as handed over; duplicates are kept; order is insertion order. Positions at this
// interface count from 1, as the commands that use them do.
class FileList final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit FileList(QObject *parent = nullptr);
    ~FileList() override;

    void AppendEntry(const QString &path);
    // Appends many entries and tells the view once.
    void appendEntries(const QStringList &paths);
    int count() const { return static_cast<int>(m_entries.size()); }
    QString textAt(int position) const;
    void setTextAt(int position, const QString &text);
    void removeAt(int position);
    // Removes the given positions (any order, duplicates ignored) in one pass: the result is that of
    // removing them one by one from the last to the first.
    void removePositions(std::vector<int> positions);
    void clear();
    // True when some entry equals the path exactly: whole text, case-sensitive.
    bool ContainsEntry(const QString &path) const;

    int selectedEntry() const;
    void select(int position);
    void makeVisible(int position);
    int entryAtPoint(QPoint point) const;

    QItemSelectionModel *selectionModel() { return &m_selection; }
    void setView(FileListView *view) { m_view = view; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The entry for a path; paths of one folder appended one after another share their folder's text.
    PackedText pack(const QString &path);

    std::vector<PackedText> m_entries;
    // The folder shared by the last paths appended, held for the next path of the same folder.
    PackedText::Prefix *m_folder = nullptr;
    // The folder of the last path appended that did not share one.
    QString m_previousFolder;
    QItemSelectionModel m_selection;
    FileListView *m_view = nullptr;
};
