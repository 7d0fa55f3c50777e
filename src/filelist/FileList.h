#pragma once

#include "filelist/PackedText.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QPoint>

#include <deque>
#include <vector>

// What the list needs of the view that shows it: scrolling an entry into view and finding the entry
// under a point. Positions are 1-based; 0 means none.
class FileListView {
public:
    virtual ~FileListView() = default;
    virtual void makeVisible(int position) = 0;
    virtual int entryAt(QPoint point) const = 0;
};

// Turns paths into entries. A folder's text is shared by the paths of that folder handed over one after
// another; the first path of a folder is stored whole, as only a second one makes sharing pay.
class PathPacker {
public:
    PathPacker() = default;
    ~PathPacker();
    PathPacker(const PathPacker &) = delete;
    PathPacker &operator=(const PathPacker &) = delete;

    PackedText pack(const QString &path);
    // The path folder + name, for a folder that ends with its separator and a name without one.
    PackedText pack(QStringView folder, QStringView name);

private:
    QStringView joined(QStringView folder, QStringView name);

    // The folder shared by the last paths packed, held for the next path of the same folder.
    PackedText::Prefix *m_folder = nullptr;
    // The folder of the last path packed that did not share one.
    QString m_previousFolder;
    QString m_joined; // kept from one path to the next
};

// The ordered list of file paths the program works on, as a one-column item model. Entries are texts,
// stored exactly as handed over; duplicates are kept; order is insertion order. Positions at this
// interface count from 1, as the commands that use them do.
class FileList final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit FileList(QObject *parent = nullptr);
    ~FileList() override;

    // Paths gathered for a later append. Each path is packed as it is added, so that the append itself
    // only moves the entries: a long stretch of work that gathers many paths does the packing as it goes,
    // not all at once when it hands them over.
    class Batch {
    public:
        void add(const QString &path) { m_entries.push_back(m_packer.pack(path)); }
        // folder ends with its separator; name holds none.
        void add(QStringView folder, QStringView name) { m_entries.push_back(m_packer.pack(folder, name)); }
        qsizetype size() const { return qsizetype(m_entries.size()); }
        bool isEmpty() const { return m_entries.empty(); }

    private:
        friend class FileList;
        std::vector<PackedText> m_entries;
        PathPacker m_packer;
    };

    void AppendEntry(const QString &path);
    // Appends many entries and tells the view once.
    void appendEntries(const QStringList &paths);
    // Appends the batch's entries in their order and tells the view once; the batch is left empty.
    void appendEntries(Batch &batch);
    int count() const { return static_cast<int>(m_entries.size()); }
    QString textAt(int position) const;
    // Every entry's text, first to last.
    QStringList texts() const;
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

    // The view asks for the index and flags of every row each time it lays the list out: both are
    // answered here directly, without the detours through rowCount() of the base classes.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // In blocks rather than one array: a list that grows to a million entries never moves the entries it
    // holds to a new, larger array, which would cost a stretch proportional to the whole list.
    std::deque<PackedText> m_entries;
    PathPacker m_packer;
    QItemSelectionModel m_selection;
    FileListView *m_view = nullptr;
};
