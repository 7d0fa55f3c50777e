#pragma once

#include <QStringList>

class Dialogs;
class FileList;
class ScanPort;

// "Add File(s)": the multiple-selection file dialog; its files are appended in the dialog's order.
void PushButton1_Click(FileList &list, Dialogs &dialogs);

// Paths dropped on the list: a file goes in as dropped, a folder through its whole tree.
void ListView1_OLEDragDrop(const QStringList &paths, FileList &list, ScanPort &window);
